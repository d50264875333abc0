#pragma once

#include "cdrutils/string.h"

#include <utility>

namespace CDRUtils {

/// Splits a text at blanks and separators. Control characters and all bytes from 128 up count as blanks.
class CdrTokenizer {
public:
    explicit CdrTokenizer(CdrString text) : text_(std::move(text)) {}

    /// Moves past blanks and any of the `separators`, which may be null.
    void skipSeparators(const char* separators);
    /// False when no token is left.
    bool nextToken(CdrString& token, const char* separators);

    /// Newlines passed so far.
    int line() const { return line_; }

private:
    CdrString text_;
    int line_ = 0;
    int position_ = 0;
};

} // namespace CDRUtils
