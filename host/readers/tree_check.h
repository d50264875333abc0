#pragma once

#include <cstdint>
#include <istream>
#include <string_view>

namespace Readers {

/// How a .vdb file stores the values of one tree of the standard shape.
struct TreeFormat {
    int valueBytes = 0;  ///< Of a single value, such as the background.
    int storedBytes = 0; ///< Of each value in a node's array; less when they are saved as half floats.
    bool zip = false;
    bool blosc = false; ///< Wins over `zip`.
    bool activeOnly = false;
};

/// Reads over a tree without decoding it, and throws when its structure is unsound. OpenVDB copies a block of values
/// by the length that the file states, and only afterwards compares that with the size of its buffer.
///
/// `input` must throw on a failed read.
void checkTree(std::istream& input, const TreeFormat& format);

/// The same for the table of a tree's leaves that OpenVDB keeps among a grid's metadata, and reads as trustingly.
void checkLeafTable(std::string_view table, int64_t fileSize);

template <class T>
T readValue(std::istream& input)
{
    T value{};
    input.read(reinterpret_cast<char*>(&value), sizeof(value));
    return value;
}

} // namespace Readers
