#include "kutils/error_info.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constinit ErrorInfo outOfMemory = {.message = "Out of memory", .code = -1, .cause = {}};

/// From the C heap, so that the failure of the renderer's heap can still be told.
KUTILS_PRINTF(4, 0)
ErrorInfoRef newError(ErrorInfoRef cause, const char* function, int code, const char* format, std::va_list arguments)
{
    void* const block = std::malloc(sizeof(ErrorInfo));
    if (!block)
        return cause ? cause : ErrorInfoRef(&outOfMemory);

    auto* const record =
        new (block) ErrorInfo{.function = function, .code = code, .cause = std::move(cause), .freeRecord = std::free};
    if (format)
        std::vsnprintf(record->message, sizeof record->message - 1, format, arguments);
    return ErrorInfoRef(record);
}

} // namespace

ErrorInfoRef::ErrorInfoRef(const ErrorInfoRef& other) : record_(other.record_)
{
    if (record_)
        record_->addReference();
}

ErrorInfoRef::~ErrorInfoRef()
{
    if (record_)
        record_->release();
}

void ErrorInfo::addReference()
{
    if (freeRecord)
        ++referenceCount;
}

void ErrorInfo::release()
{
    if (!freeRecord || --referenceCount > 0)
        return;
    const auto freeBlock = freeRecord;
    std::destroy_at(this);
    freeBlock(this);
}

ErrorInfoRef makeError(const char* function, int code, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    ErrorInfoRef error = newError({}, function, code, format, arguments);
    va_end(arguments);
    return error;
}

ErrorInfoRef makeChainedError(ErrorInfoRef cause, const char* function, int code, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    ErrorInfoRef error = newError(std::move(cause), function, code, format, arguments);
    va_end(arguments);
    return error;
}
