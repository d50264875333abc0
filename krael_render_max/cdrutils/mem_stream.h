#pragma once

#include "kutils/grow_array.h"
#include "kutils/pstream.h"

#include <cstddef>

namespace CDRUtils {

/// A stream in memory. It grows by whole chunks, so that a write never moves earlier data. Closed until `Open`.
class CdrMemStream : public PStream {
public:
    static constexpr int kChunkSize = 65536;

    CdrMemStream() = default;
    CdrMemStream(const CdrMemStream&) = delete;
    CdrMemStream& operator=(const CdrMemStream&) = delete;
    ~CdrMemStream() override;

    ErrorInfoRef Open() override;
    /// Drops the contents.
    ErrorInfoRef Close() override;
    ErrorInfoRef Flush() override { return {}; }

    /// When memory runs out, the bytes counted in `written` and everything before them are kept.
    ErrorInfoRef Write(const void* data, int size, int& written) override;
    ErrorInfoRef WriteStr(const char* text) override;
    ErrorInfoRef Read(void* data, int size, int& read) override;

    // Pascal strings are ignored: these succeed and change nothing.
    ErrorInfoRef WritePascalStr(const char*, int, int&) override { return {}; }
    ErrorInfoRef ReadPascalStr(char*, uint16_t&, int&) override { return {}; }
    ErrorInfoRef ReadPascalStr1(char*, uint16_t&, int&) override { return {}; }

    ErrorInfoRef Seek(int position) override;
    ErrorInfoRef SeekRelative(int delta) override;
    ErrorInfoRef SeekEnd() override { return Seek(size_); }
    int GetSize() const override { return size_; }
    int GetPos() const override { return position_; }
    bool IsEOF() const override { return position_ == size_; }
    bool IsOpen() const override { return position_ != kClosed; }

    /// Makes the stream open and empty, whatever it was.
    virtual ErrorInfoRef reopen();

private:
    static constexpr int kClosed = -1;

    bool appendChunk();
    void freeChunks();
    std::byte* cursor() { return chunks_[position_ / kChunkSize] + position_ % kChunkSize; }
    int bytesLeftInChunk() const { return kChunkSize - position_ % kChunkSize; }

    int size_ = 0;
    int position_ = kClosed;
    KUtils::GrowArray<std::byte*> chunks_; ///< Not a CdrArray, which would forget them if it failed to grow.
};

} // namespace CDRUtils
