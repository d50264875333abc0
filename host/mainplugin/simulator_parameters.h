#pragma once

#include "maxsdk/param_block.h"

namespace MainPlugin {

/// Every parameter of a simulator, with its default. docs/parameters.md says what they mean.
const ParamBlockDesc2& simulatorParameters();

} // namespace MainPlugin
