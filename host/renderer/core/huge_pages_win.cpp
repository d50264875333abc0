#include "host/renderer/core/huge_pages.h"

// Windows grants large pages only to privileged users, and only for memory that is allocated as such.
void Host::Heap::preferHugePages(void*, std::size_t) noexcept {}
