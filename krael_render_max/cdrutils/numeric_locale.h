#pragma once

namespace CDRUtils {

/// Makes the C library print numbers with a '.' for as long as it lives. The locale belongs to the whole process, so
/// this is for the main thread only.
class CNumericLocale {
public:
    CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;
    ~CNumericLocale();

private:
    char savedName_[256] = {};
    bool switched_ = false;
};

} // namespace CDRUtils
