#pragma once

#include "kutils/printf_format.h"

#include <exception>

namespace KUtils {

/// An exception with a printf-style message, cut to 1023 characters. Making one allocates nothing.
class ExceptionMsg : public std::exception {
public:
    KUTILS_PRINTF(2, 3) explicit ExceptionMsg(const char* format, ...);

    const char* what() const noexcept override { return message_; }

private:
    char message_[1024];
};

} // namespace KUtils
