#pragma once

#include <cstdint>

/// The threads that may show windows. The main plug-in owns the table and shares it with its libraries.
struct UIThreadRegistry {
    static constexpr int kMaxFurtherIds = 10;

    uint32_t mainIds[2] = {};
    uint32_t furtherIds[kMaxFurtherIds] = {};
    int32_t furtherIdCount = 0;
};

namespace CDRUtils {

/// Called at set-up, before any thread asks. Null goes back to an empty table, in which no thread counts.
void setUIThreadRegistry(UIThreadRegistry* registry);
UIThreadRegistry& getUIThreadRegistry();

bool isUIThread();

} // namespace CDRUtils
