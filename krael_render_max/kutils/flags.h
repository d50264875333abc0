#pragma once

#include <initializer_list>
#include <type_traits>

namespace KUtils {

/// A set of the enumerators of `Enum`, whose values are bit masks. It has the layout of the enum's integer.
template <typename Enum>
class Flags {
public:
    using Bits = std::underlying_type_t<Enum>;

    constexpr Flags() = default;
    constexpr Flags(Enum flag) : bits_(Bits(flag)) {}
    constexpr Flags(std::initializer_list<Enum> flags)
    {
        for (Enum flag : flags)
            bits_ |= Bits(flag);
    }

    static constexpr Flags fromBits(Bits bits) { return Enum(bits); }
    constexpr Bits bits() const { return bits_; }

    constexpr bool has(Flags all) const { return (bits_ & all.bits_) == all.bits_; }
    constexpr bool hasAny(Flags any) const { return (bits_ & any.bits_) != 0; }
    constexpr bool isEmpty() const { return bits_ == 0; }

    constexpr void set(Flags flags, bool on = true) { bits_ = on ? bits_ | flags.bits_ : bits_ & ~flags.bits_; }
    constexpr void clear(Flags flags) { set(flags, false); }

    constexpr Flags operator|(Flags other) const { return fromBits(bits_ | other.bits_); }
    constexpr Flags operator&(Flags other) const { return fromBits(bits_ & other.bits_); }
    constexpr bool operator==(const Flags&) const = default;

private:
    Bits bits_ = 0;
};

} // namespace KUtils
