#pragma once

#include <cstddef>
#include <cstdint>

/// What reading one cache file may cost in memory, whatever the numbers in it say: this many bytes for each byte of
/// the file, and an allowance for the particles and grids of a small file that compress well. Charge every number from
/// a file that sizes memory against it, by what its entries take in memory, before the memory is taken.
class ReadingBudget {
public:
    static constexpr int64_t kPerFileByte = 3;
    static constexpr int64_t kAllowance = int64_t{150} << 20;
    /// The largest file whose budget is representable.
    static constexpr int64_t kLargestFile = (INT64_MAX - kAllowance) / kPerFileByte;

    /// `fileBytes` lies in [0, kLargestFile].
    explicit ReadingBudget(int64_t fileBytes) : left_(fileBytes * kPerFileByte + kAllowance) {}

    /// Whether `count` items of `itemBytes` each fit in what is left; if so, they are counted as spent.
    [[nodiscard]] bool spend(int64_t count, size_t itemBytes)
    {
        if (count < 0 || (itemBytes != 0 && count > left_ / int64_t(itemBytes)))
            return false;
        left_ -= count * int64_t(itemBytes);
        return true;
    }

private:
    int64_t left_; ///< Bytes.
};
