#pragma once

#include "kutils/printf_format.h"

#include <utility>

struct ErrorInfo;

/// A counted reference to an error record; empty means success. A chain belongs to one thread at a time.
class [[nodiscard]] ErrorInfoRef {
public:
    ErrorInfoRef() = default;
    /// Takes over one reference that the caller holds.
    explicit ErrorInfoRef(ErrorInfo* record) : record_(record) {}
    ErrorInfoRef(const ErrorInfoRef& other);
    ErrorInfoRef(ErrorInfoRef&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
    ~ErrorInfoRef();

    /// By value, so that `error = error->cause` holds the cause before it lets go of its owner.
    ErrorInfoRef& operator=(ErrorInfoRef other) noexcept
    {
        std::swap(record_, other.record_);
        return *this;
    }

    /// True when there is an error.
    explicit operator bool() const { return record_ != nullptr; }
    const ErrorInfo* get() const { return record_; }
    const ErrorInfo* operator->() const { return record_; }

private:
    ErrorInfo* record_ = nullptr;
};

/// One failure, and the failure that led to it.
struct ErrorInfo {
    const char* function = nullptr; ///< A literal, or null.
    char message[512] = {};
    int code = 0;
    ErrorInfoRef cause;
    /// The `free` of the module that made the record. Null in a static record, which is not counted.
    void (*freeRecord)(void*) = nullptr;
    int referenceCount = 1;

    void addReference();
    void release();
};

/// A new error; `format` may be null. Never empty: without memory it is a static "Out of memory" record.
KUTILS_PRINTF(3, 4) ErrorInfoRef makeError(const char* function, int code, const char* format, ...);

/// A new error caused by `cause`. Without memory the cause stands for both.
KUTILS_PRINTF(4, 5)
ErrorInfoRef makeChainedError(ErrorInfoRef cause, const char* function, int code, const char* format, ...);
