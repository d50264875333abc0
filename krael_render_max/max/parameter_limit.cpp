#include "max/parameter_limit.h"

#include "cdrutils/log.h"

#include <algorithm>

int32_t ParameterLimit::apply(int32_t asked)
{
    const int32_t used = std::clamp(asked, least_, most_);
    // Only a change of the value writes, so that threads that apply it all the time do not contend.
    if (used == asked || reported_.load(std::memory_order_relaxed) == asked ||
        reported_.exchange(asked, std::memory_order_relaxed) == asked)
        return used;

    // The log, like every render warning: this may run before the render's own log is open, and on any thread.
    CDRUtils::logMessage("[WARNING] \"%s\" is %d, beyond what a render can finish with; %d is used instead.\n", name_,
                         int(asked), int(used));
    return used;
}
