#pragma once

#include <cstdint>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>

namespace CacheWriter {

/// The bytes of the fields, one after the other.
template <class... T>
std::string pack(const T&... fields)
{
    static_assert((std::is_trivially_copyable_v<T> && ...));
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(&fields), sizeof(T)), ...);
    return bytes;
}

/// The bytes of the elements of an array.
template <std::ranges::contiguous_range Array>
std::string packAll(const Array& items)
{
    const auto* first = reinterpret_cast<const char*>(std::ranges::data(items));
    return {first, first + std::ranges::size(items) * sizeof(std::ranges::range_value_t<Array>)};
}

/// The bytes after their 32-bit length, as files store a string.
inline std::string withLength(std::string_view bytes)
{
    return pack(int32_t(bytes.size())).append(bytes);
}

inline std::string padToWords(std::string bytes)
{
    bytes.append(-bytes.size() % sizeof(int32_t), '\0');
    return bytes;
}

inline int32_t wordCount(std::string_view bytes)
{
    return int32_t(bytes.size() / sizeof(int32_t));
}

} // namespace CacheWriter
