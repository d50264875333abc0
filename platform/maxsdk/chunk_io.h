#pragma once

#include "maxsdk/reference.h"

#include <cstdint>
#include <span>

using ChunkID = uint16_t;

/// Writes nested chunks, each an id, a length and its bytes, into memory.
class ISave {
public:
    /// `targets` are the objects that saved data may point to. Writing fails beyond `capacity` bytes, as on a full
    /// disk.
    explicit ISave(Tab<ReferenceTarget*> targets, int capacity = INT32_MAX)
        : targets_(std::move(targets)), capacity_(capacity)
    {}

    void BeginChunk(ChunkID id);
    void EndChunk();
    IOResult Write(const void* bytes, int count);

    /// The number that stands for `target` in the file; -1 for null or an object that is not saved.
    int32_t GetRefID(ReferenceTarget* target) const { return target ? targets_.Find(target) : -1; }

    const Tab<char>& Bytes() const { return bytes_; }

private:
    Tab<ReferenceTarget*> targets_;
    int capacity_;
    bool failed_ = false;
    Tab<char> bytes_;
    Tab<int> chunkStarts_;
};

/// Reads what an `ISave` wrote.
class ILoad {
public:
    explicit ILoad(std::span<const char> bytes) : bytes_(bytes), chunkEnds_{int(bytes.size())} {}

    /// Enters the next chunk of the current one. `IOResult::End` when there is none.
    IOResult OpenChunk();
    ChunkID CurChunkID() const { return chunkId_; }
    /// Skips the rest of the chunk.
    void CloseChunk();
    IOResult Read(void* bytes, int count);

    /// Has `*slot` pointed at the object of that number once everything is loaded, or at null when there is none.
    template <class Target>
    void RecordBackpatch(int32_t refId, Target** slot)
    {
        RecordBackpatch(refId, slot, 0, [](void* place, int, ReferenceTarget* target) {
            *static_cast<Target**>(place) = static_cast<Target*>(target);
        });
    }

    using Patcher = void (*)(void* place, int index, ReferenceTarget* target);
    void RecordBackpatch(int32_t refId, void* place, int index, Patcher patcher);

    /// Ends the load. `targets` are in the order in which `ISave` had them.
    void Backpatch(const Tab<ReferenceTarget*>& targets);

private:
    struct Patch {
        int32_t refId;
        void* place;
        int index;
        Patcher patcher;
    };

    int bytesLeft() const { return chunkEnds_[chunkEnds_.Count() - 1] - position_; }

    std::span<const char> bytes_;
    int position_ = 0;
    ChunkID chunkId_ = 0;
    Tab<int> chunkEnds_;
    Tab<Patch> patches_;
};
