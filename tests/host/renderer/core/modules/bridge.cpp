/*
 * Exports an allocation, its matching delete and a throw, so that each of them runs inside this
 * library.
 */
#include "export.h"
#include "kutils/exception.h"

#include <new>

/// Null when `new` threw.
extern "C" CINDRA_EXPORT int* makeNumbers()
{
    try {
        return new int[10];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

extern "C" CINDRA_EXPORT void deleteNumbers(int* numbers)
{
    delete[] numbers;
}

extern "C" CINDRA_EXPORT void throwMessage()
{
    throw KUtils::ExceptionMsg("error %d", 7);
}
