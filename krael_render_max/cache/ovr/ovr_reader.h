#pragma once

#include "cache/import_result.h"
#include "cache/ovr/ovr_format.h"
#include "cache/ovr/ovr_stream.h"

class CindraFrameData;

namespace Ovr {

/// Reads one open .ovr file into a frame that has been reset, in full or header-only as the frame's flags say.
/// Damage throws IOErrException, and a decoder without memory std::bad_alloc.
class Reader {
public:
    Reader(std::FILE* file, CindraFrameData& frame);

    ImportResult readFrame();

private:
    bool readMagic(std::string_view magic, const char* message = nullptr);
    int64_t readSize(const char* message);
    int64_t readVersionAndDataOffset();

    void readChunks(int64_t dataOffset);
    void readChunk(Chunk chunk, int64_t size);
    void readChannelRanges();
    void readIndexedValues();

    /// False at the type that ends the records.
    bool readRecord();
    void readGrids();
    void readParams();

    Stream stream_;
    CindraFrameData& frame_;
    bool headerOnly_;
    bool hasDirectory_ = false; ///< The particle systems and their bounds are known.
};

} // namespace Ovr
