#pragma once

#include "cache/codec/byte_reader.h"
#include "cache/codec/sg_format.h"
#include "cdrutils/array.h"

#include <span>

namespace CDRUtils {

/// Decodes the body of one block, which follows its marker, and logs why when it cannot. The block must hold exactly
/// out.size() values. `Axes` is 1 or 3: the number of axes along which coded blocks predict their values. `block`
/// is left behind the fields of the block's header; `integers` is the work room, which a block may grow.
template <int Axes>
SGResult decodeBlockBody(ByteReader& block, std::span<float> out, CdrArray<int, int, 0, 1>& integers);

} // namespace CDRUtils
