#pragma once

#include "cache/codec/byte_reader.h"
#include "cache/codec/sg_format.h"

#include <span>

namespace CDRUtils {

/// Decodes the body of one block, which follows its marker, and logs why when it cannot. The block must hold exactly
/// out.size() values. `Axes` is 1 or 3: the number of axes along which coded blocks predict their values.
template <int Axes>
SGResult decodeBlock(ByteSpan body, std::span<float> out);

} // namespace CDRUtils
