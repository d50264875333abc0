#include "kutils/exception.h"

#include "kutils/text.h"

namespace KUtils {

ExceptionMsg::ExceptionMsg(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    vsnprintfBounded(message_, sizeof message_, format, arguments);
    va_end(arguments);
}

} // namespace KUtils
