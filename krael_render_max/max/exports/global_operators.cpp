// Every `new` and `delete` of this library goes to the renderer's heap. The replacement is private to the library:
// the host and other plug-ins keep their own.
#include "kutils/memory.h"

#include <new>

void* operator new(std::size_t bytes)
{
    if (void* block = KUtils::allocBytes(bytes))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t bytes)
{
    return operator new(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return KUtils::allocBytes(bytes);
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return KUtils::allocBytes(bytes);
}

void operator delete(void* block) noexcept
{
    vfree(block);
}

void operator delete[](void* block) noexcept
{
    vfree(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    vfree(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    vfree(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    vfree(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    vfree(block);
}
