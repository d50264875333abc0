/*
 * Raises the registered flag when memory is refused, unless the calling thread is inside a
 * DispensableMemory scope.
 */
#include "kutils/memory_shortage.h"

namespace KUtils {
namespace {

constinit std::atomic<bool>* shortageFlag = nullptr;
// A depth, not a switch, so that scopes can nest.
constinit thread_local int dispensableScopes = 0;

} // namespace

void setMemoryShortageFlag(std::atomic<bool>* flag)
{
    shortageFlag = flag;
}

void noteMemoryShortage() noexcept
{
    if (shortageFlag && dispensableScopes == 0)
        *shortageFlag = true;
}

DispensableMemory::DispensableMemory()
{
    ++dispensableScopes;
}

DispensableMemory::~DispensableMemory()
{
    --dispensableScopes;
}

} // namespace KUtils
