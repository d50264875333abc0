// The memory-tag provider as the renderer's allocator finds it in a 64-bit Windows process, where a critical section
// is 40 bytes; the Linux build's stand-in section is smaller.

#include "kutils/tag_data_provider.h"

#include <cstddef>

namespace {

using KUtils::ThreadTagDataProvider;

static_assert(sizeof(KUtils::CriticalSection) == 40);
static_assert(offsetof(ThreadTagDataProvider, table) == 40);
static_assert(offsetof(ThreadTagDataProvider, tag) == 72);
static_assert(offsetof(ThreadTagDataProvider, rendererWord) == 80);
static_assert(sizeof(ThreadTagDataProvider) == 88);

} // namespace
