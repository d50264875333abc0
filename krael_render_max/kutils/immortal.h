#pragma once

#include <utility>

namespace KUtils {

/// A static object that is never destroyed, for what the destructors of other statics may still need.
template <class T>
union Immortal {
    template <class... Args>
    explicit Immortal(Args&&... args) : value(std::forward<Args>(args)...)
    {}
    ~Immortal() {}

    T value;
};

} // namespace KUtils
