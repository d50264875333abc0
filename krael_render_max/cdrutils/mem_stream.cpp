/*
 * Keeps a stream's bytes in chunks of fixed size and moves one position through them for both
 * reading and writing. Writing appends a chunk when the position reaches the end of the last one;
 * reading stops at `size_`, the furthest byte written. A position of -1 marks the stream as
 * closed, and the operations check for it before they touch a chunk.
 */
#include "cdrutils/mem_stream.h"

#include "kutils/memory.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace CDRUtils {

CdrMemStream::~CdrMemStream()
{
    freeChunks();
}

ErrorInfoRef CdrMemStream::Open()
{
    if (IsOpen())
        return makeError("CDRUtils::CdrMemStream::Open", kErrorCode, "Stream already opened");
    return reopen();
}

ErrorInfoRef CdrMemStream::reopen()
{
    freeChunks();
    position_ = 0;
    return {};
}

ErrorInfoRef CdrMemStream::Close()
{
    if (!IsOpen())
        return makeError("CDRUtils::CdrMemStream::Close", kErrorCode, "Stream not opened");
    freeChunks();
    position_ = kClosed;
    return {};
}

ErrorInfoRef CdrMemStream::Write(const void* data, int size, int& written)
{
    constexpr const char* kFunction = "CDRUtils::CdrMemStream::Write";
    written = 0;
    if (!IsOpen())
        return makeError(kFunction, kErrorCode, "Stream not opened");
    // Keeps the position within int for the whole write, so the loop needs no check of its own.
    if (size < 0 || size > INT_MAX - position_)
        return makeError(kFunction, kErrorCode, "Invalid size %i", size);

    while (written < size) {
        // True only behind the last chunk; after a seek backwards the existing chunks are
        // overwritten.
        if (position_ / kChunkSize == chunks_.count() && !appendChunk())
            return makeError(kFunction, kErrorCode, "Out of memory");
        // Ten bytes at position 65530 go out as 6 and then 4.
        const int piece = std::min(size - written, bytesLeftInChunk());
        std::memcpy(cursor(), static_cast<const std::byte*>(data) + written, piece);
        written += piece;
        position_ += piece;
        // Overwriting earlier bytes does not shorten the stream.
        size_ = std::max(size_, position_);
    }
    return {};
}

ErrorInfoRef CdrMemStream::WriteStr(const char* text)
{
    // The length goes first and the terminator is left out.
    const int length = int(std::strlen(text));
    if (ErrorInfoRef error = writeUInt32(length))
        return error;
    return WriteBuffer(text, length);
}

ErrorInfoRef CdrMemStream::Read(void* data, int size, int& read)
{
    read = 0;
    if (!IsOpen())
        return makeError("CDRUtils::CdrMemStream::Read", kErrorCode, "Stream not opened");

    // A read past the end is no error: it delivers what is there, and `read` tells how much.
    const int available = std::min(size, size_ - position_);
    while (read < available) {
        const int piece = std::min(available - read, bytesLeftInChunk());
        std::memcpy(static_cast<std::byte*>(data) + read, cursor(), piece);
        read += piece;
        position_ += piece;
    }
    return {};
}

ErrorInfoRef CdrMemStream::Seek(int position)
{
    constexpr const char* kFunction = "CDRUtils::CdrMemStream::Seek";
    if (!IsOpen())
        return makeError(kFunction, kErrorCode, "Stream not opened");
    if (position < 0 || position > size_)
        return makeError(kFunction, kErrorCode, "Seek error: position=%i, size=%i", position, size_);
    position_ = position;
    return {};
}

ErrorInfoRef CdrMemStream::SeekRelative(int delta)
{
    // A sum beyond the range of int wraps to a negative position, which Seek refuses.
    return Seek(int(unsigned(position_) + unsigned(delta)));
}

bool CdrMemStream::appendChunk()
{
    KUtils::Block<std::byte> chunk(KUtils::allocElements<std::byte>(kChunkSize));
    // The block gives up its chunk only once the list holds it, so a failed append frees it again.
    return chunk && chunks_.append(chunk.get()) && chunk.release();
}

void CdrMemStream::freeChunks()
{
    for (std::byte* chunk : chunks_)
        vfree(chunk);
    chunks_.freeMem();
    // The position is left as it was; `reopen` and `Close` must set it next.
    size_ = 0;
}

} // namespace CDRUtils
