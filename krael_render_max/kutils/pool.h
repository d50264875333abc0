#pragma once

#include "kutils/sequence.h"

#include <utility>

namespace KUtils {

template <class T>
struct PoolElement final : T {
    PoolElement* nextFree = nullptr;
};

/// Recycles objects for one thread. An object is constructed once and comes back as its last user left it.
template <class T>
class Pool {
public:
    /// Null when the pool must grow and memory has run out. Never throws, since its callers answer the renderer.
    T* tryTake() { return free_ ? std::exchange(free_, free_->nextFree) : elements_.tryAppend(); }

    /// `object` must have come from `tryTake`.
    void giveBack(T& object)
    {
        auto& element = static_cast<PoolElement<T>&>(object);
        element.nextFree = std::exchange(free_, &element);
    }

private:
    PoolElement<T>* free_ = nullptr;
    SequenceST<PoolElement<T>> elements_;
};

} // namespace KUtils
