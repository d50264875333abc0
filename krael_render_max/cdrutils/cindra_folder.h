#pragma once

#include "cdrutils/string.h"

namespace CDRUtils {

/// The product's folder on the system drive, with a closing backslash. It is created if it can be.
CdrString getCindraFolder();

} // namespace CDRUtils
