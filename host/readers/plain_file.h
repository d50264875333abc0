#pragma once

#include "host/readers/grid_file.h"

namespace Readers {

/// Opens a file of the format in plain_format.h. Null when it is of another format; throws when it is missing or
/// damaged.
std::unique_ptr<GridFile> openPlainFile(const char* path);

} // namespace Readers
