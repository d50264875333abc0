#include "cdrutils/window/ui_thread.h"

#include <windows.h>

#include <algorithm>
#include <span>

namespace CDRUtils {

namespace {

constinit UIThreadRegistry emptyRegistry;
constinit UIThreadRegistry* currentRegistry = &emptyRegistry;

bool contains(std::span<const uint32_t> ids, uint32_t id)
{
    return std::ranges::find(ids, id) != ids.end();
}

} // namespace

void setUIThreadRegistry(UIThreadRegistry* registry)
{
    currentRegistry = registry ? registry : &emptyRegistry;
}

UIThreadRegistry& getUIThreadRegistry()
{
    return *currentRegistry;
}

bool isUIThread()
{
    const UIThreadRegistry& registry = getUIThreadRegistry();
    const uint32_t id = GetCurrentThreadId();
    const size_t furtherCount = std::clamp(registry.furtherIdCount, 0, UIThreadRegistry::kMaxFurtherIds);
    return contains(registry.mainIds, id) || contains({registry.furtherIds, furtherCount}, id);
}

} // namespace CDRUtils
