/*
 * Serialises nested chunks into one flat buffer and reads them back. The writer keeps a stack of
 * payload starts and fills in each length when its chunk closes, so BeginChunk and EndChunk must
 * pair up. The reader keeps a stack of chunk ends, the innermost of which bounds each read.
 */
#include "maxsdk/chunk_io.h"

#include <cstring>

void ISave::BeginChunk(ChunkID id)
{
    const int32_t lengthToCome = 0;
    Write(&id, sizeof id);
    Write(&lengthToCome, sizeof lengthToCome);
    chunkStarts_.Append(bytes_.Count());
}

void ISave::EndChunk()
{
    const int last = chunkStarts_.Count() - 1;
    // Counts nested headers but not the chunk's own: a child holding 4 bytes makes its parent's
    // length 2 + 4 + 4 = 10.
    const int32_t length = bytes_.Count() - chunkStarts_[last];
    if (!failed_)
        std::memcpy(bytes_.begin() + chunkStarts_[last] - sizeof length, &length, sizeof length);
    chunkStarts_.Delete(last, 1);
}

IOResult ISave::Write(const void* bytes, int count)
{
    // Failure is sticky, and subtracting from the capacity avoids overflowing a sum.
    failed_ = failed_ || count > capacity_ - bytes_.Count() ||
              !bytes_.Insert(bytes_.Count(), count, static_cast<const char*>(bytes));
    return failed_ ? IOResult::Error : IOResult::Ok;
}

IOResult ILoad::OpenChunk()
{
    if (bytesLeft() == 0)
        return IOResult::End;

    int32_t length = 0;
    if (Read(&chunkId_, sizeof chunkId_) != IOResult::Ok || Read(&length, sizeof length) != IOResult::Ok ||
        length < 0 || length > bytesLeft() || !chunkEnds_.Append(position_ + length))
        return IOResult::Error;
    return IOResult::Ok;
}

void ILoad::CloseChunk()
{
    position_ += bytesLeft();
    // The outermost end stays, since bytesLeft needs one entry.
    if (chunkEnds_.Count() > 1)
        chunkEnds_.Delete(chunkEnds_.Count() - 1, 1);
}

IOResult ILoad::Read(void* bytes, int count)
{
    if (count < 0 || count > bytesLeft())
        return IOResult::Error;
    std::copy_n(bytes_.data() + position_, count, static_cast<char*>(bytes));
    position_ += count;
    return IOResult::Ok;
}

void ILoad::RecordBackpatch(int32_t refId, void* place, int index, Patcher patcher)
{
    patches_.Append({refId, place, index, patcher});
}

void ILoad::Backpatch(const Tab<ReferenceTarget*>& targets)
{
    for (const auto& [refId, place, index, patcher] : std::exchange(patches_, {}))
        patcher(place, index, refId >= 0 && refId < targets.Count() ? targets[refId] : nullptr);
}
