#include "host/readers/tree_check.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Readers {
namespace {

/// The slots of a node, from the leaves up.
constexpr int kSlots[] = {8 * 8 * 8, 16 * 16 * 16, 32 * 32 * 32};
constexpr int kLeafLevel = 0;
constexpr int kTopLevel = 2;
constexpr int kTopNodeWidth = 8 * 16 * 32;

/// What precedes a node's array to restore its inactive values, by the code that the node starts with.
struct InactiveValues {
    int count;
    bool hasMask;
};
constexpr InactiveValues kInactiveValues[] = {{0, false}, {0, false}, {1, false}, {0, true},
                                              {1, true},  {2, true},  {0, false}};
constexpr uint8_t kArrayHoldsAllValues = 6;

constexpr int kBloscLengthOffset = 12;

/// Generously, what compression may add to values that do not compress.
constexpr int64_t kLargestOverhead = 4096;

void require(bool condition)
{
    if (!condition)
        throw std::runtime_error("a tree is damaged");
}

/// Removes `bytes` from the front of `data` and returns them.
std::string_view take(std::string_view& data, size_t bytes)
{
    require(bytes <= data.size());
    const std::string_view front = data.substr(0, bytes);
    data.remove_prefix(bytes);
    return front;
}

uint32_t takeWord(std::string_view& data)
{
    uint32_t word;
    std::memcpy(&word, take(data, sizeof(word)).data(), sizeof(word));
    return word;
}

/// Blosc goes by the length in the block's own header.
void checkBloscBlock(std::string_view block)
{
    const size_t length = block.size();
    take(block, kBloscLengthOffset);
    require(takeWord(block) == length);
}

class TreeCheck {
public:
    TreeCheck(std::istream& input, const TreeFormat& format) : input_(input), format_(format) {}

    /// The inner nodes come first, and then the values of all leaves.
    void checkRoot()
    {
        read(sizeof(int32_t) + format_.valueBytes); // The number of buffers, and the background.
        const auto [tiles, children] = readValue<std::array<uint32_t, 2>>(input_);
        for (uint32_t i = 0; i < tiles; ++i) {
            checkOrigin();
            read(format_.valueBytes + sizeof(bool));
        }

        int64_t leaves = 0;
        for (uint32_t i = 0; i < children; ++i) {
            checkOrigin();
            leaves += checkNode(kTopLevel);
        }
        for (; leaves > 0; --leaves)
            checkValues(kLeafLevel);
    }

private:
    /// Nodes are small, so reading through the stream's buffer is faster than seeking.
    std::string_view read(int64_t bytes)
    {
        scratch_.resize(size_t(bytes));
        input_.read(scratch_.data(), bytes);
        return scratch_;
    }

    /// Returns the number of bits that are set.
    int readMask(int level)
    {
        int count = 0;
        for (const char byte : read(kSlots[level] / 8))
            count += std::popcount(uint8_t(byte));
        return count;
    }

    void checkOrigin()
    {
        for (const int32_t coordinate : readValue<std::array<int32_t, 3>>(input_))
            require(coordinate % kTopNodeWidth == 0);
    }

    /// Returns the number of leaves.
    int64_t checkNode(int level)
    {
        int children = readMask(level);
        if (level == kLeafLevel)
            return 1;

        checkValues(level);
        int64_t leaves = 0;
        for (; children > 0; --children)
            leaves += checkNode(level - 1);
        return leaves;
    }

    void checkValues(int level)
    {
        const int active = readMask(level);
        const uint8_t code = readValue<uint8_t>(input_);
        require(code < std::size(kInactiveValues));
        read(kInactiveValues[code].count * format_.valueBytes);
        if (kInactiveValues[code].hasMask)
            readMask(level);

        const int count = format_.activeOnly && code != kArrayHoldsAllValues ? active : kSlots[level];
        const bool halfFloats = format_.storedBytes < format_.valueBytes;
        if (count > 0 || !halfFloats) // An empty array of those has not even a length.
            checkArray(int64_t(count) * format_.storedBytes);
    }

    void checkArray(int64_t bytes)
    {
        // A length that is not positive marks values that were left uncompressed.
        const int64_t length = format_.zip || format_.blosc ? readValue<int64_t>(input_) : -bytes;
        require(length == -bytes || (length > 0 && length <= bytes + kLargestOverhead));
        const std::string_view block = read(std::abs(length));
        if (length > 0 && format_.blosc)
            checkBloscBlock(block);
    }

    std::istream& input_;
    const TreeFormat format_;
    std::string scratch_;
};

} // namespace

void checkTree(std::istream& input, const TreeFormat& format)
{
    TreeCheck(input, format).checkRoot();
}

void checkLeafTable(std::string_view table, int64_t fileSize)
{
    constexpr uint32_t kUncompressed = 0;
    constexpr uint32_t kAbsent = UINT32_MAX;
    if (table.empty())
        return;

    const uint32_t leaves = takeWord(table);
    require(leaves <= fileSize / (kSlots[kLeafLevel] / 8)); // Each has its mask in the file.

    // Each leaf's code, and then the length of its values.
    for (const size_t bytesEach : {sizeof(uint8_t), sizeof(int64_t)}) {
        const uint32_t length = takeWord(table);
        if (length == kUncompressed)
            take(table, leaves * bytesEach);
        else if (length != kAbsent || bytesEach == sizeof(uint8_t))
            checkBloscBlock(take(table, length));
    }
}

} // namespace Readers
