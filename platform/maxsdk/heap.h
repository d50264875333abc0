#pragma once

#include <cstddef>

/// The application's heap. A block may be freed by any module; failure answers null.
void* MAX_malloc(size_t size);
void* MAX_realloc(void* block, size_t size);
void MAX_free(void* block);

/// Puts a class on the application's heap. `new` answers null when memory runs out.
class MaxHeapOperators {
public:
    static void* operator new(size_t size) noexcept { return MAX_malloc(size); }
    static void operator delete(void* block) noexcept { MAX_free(block); }
};
