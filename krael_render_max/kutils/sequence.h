#pragma once

#include "kutils/exception.h"
#include "kutils/memory.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace KUtils {

/// What a sequence that cannot grow reports, by exception or through its caller.
inline constexpr char kSequenceBlockRefused[] = "[SequenceDetail::Block] Could not allocate memory";

/// An append-only sequence for one thread, stored in blocks of `BlockSize` elements. Elements never move.
template <class T, int BlockSize = 10>
class SequenceST {
    struct Chunk : HeapObject {
        Chunk() {}
        ~Chunk() { std::destroy_n(items, used); }

        Chunk* next = nullptr;
        int used = 0; ///< At least 1, except while the first element is being constructed.
        union {
            T items[BlockSize];
        };
    };

public:
    class Iterator {
    public:
        explicit Iterator(Chunk* chunk) : chunk_(chunk) {}

        T& operator*() const { return chunk_->items[index_]; }
        bool operator==(const Iterator&) const = default;
        Iterator& operator++()
        {
            if (++index_ == chunk_->used)
                *this = Iterator(chunk_->next);
            return *this;
        }

    private:
        Chunk* chunk_;
        int index_ = 0;
    };

    SequenceST() = default;
    SequenceST(const SequenceST&) = delete;
    SequenceST& operator=(const SequenceST&) = delete;
    ~SequenceST() { clear(); }

    int count() const { return count_; }
    Iterator begin() { return Iterator(first_); }
    Iterator end() { return Iterator(nullptr); }

    /// Constructs an element at the end. Throws ExceptionMsg when out of memory.
    template <class... Args>
    T& append(Args&&... args)
    {
        T* item = tryAppend(std::forward<Args>(args)...);
        if (!item)
            throw ExceptionMsg("%s", kSequenceBlockRefused);
        return *item;
    }

    /// As append(), but null when out of memory, for callers that must not throw.
    template <class... Args>
    T* tryAppend(Args&&... args)
    {
        static_assert(alignof(T) <= kHeapAlignment);
        std::unique_ptr<Chunk> fresh;
        if (!last_ || last_->used == BlockSize) {
            fresh.reset(new (std::nothrow) Chunk);
            if (!fresh)
                return nullptr;
        }

        Chunk& chunk = fresh ? *fresh : *last_;
        T& item = *std::construct_at(chunk.items + chunk.used, std::forward<Args>(args)...);
        ++chunk.used;
        ++count_;
        if (fresh) {
            (last_ ? last_->next : first_) = fresh.get();
            last_ = fresh.release();
        }
        return &item;
    }

    /// Destroys the elements and frees the blocks.
    void clear()
    {
        while (first_)
            delete std::exchange(first_, first_->next);
        last_ = nullptr;
        count_ = 0;
    }

    void swap(SequenceST& other) noexcept
    {
        std::swap(first_, other.first_);
        std::swap(last_, other.last_);
        std::swap(count_, other.count_);
    }

private:
    Chunk* first_ = nullptr;
    Chunk* last_ = nullptr;
    int count_ = 0;
};

} // namespace KUtils
