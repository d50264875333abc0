#pragma once

#include "cache/ovr/ovr_format.h"
#include "cache/ovr/ovr_stream.h"

class CindraFrameData;

namespace Ovr {

/// The systems' names, counts and bounds, without their channels.
void readParticleDirectory(Stream& stream, CindraFrameData& frame);

/// Replaces the frame's systems by those of the chunk, whose channels stay compressed.
void readParticleChannels(Stream& stream, CindraFrameData& frame);

/// Reads Record::FloatParticles or Record::CompressedParticles, whose channels are decompressed at once.
/// Without a directory the bounds must be computed, so even a header-only read then loads the channels.
/// Throws std::bad_alloc when the decoder runs out of memory.
void readParticleRecord(Stream& stream, CindraFrameData& frame, Record type, bool hasDirectory);

} // namespace Ovr
