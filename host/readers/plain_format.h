#pragma once

// A trivial container of dense float grids, which stands in for the formats whose libraries are not available.
// A FileHeader is followed by each grid's GridHeader and values, x fastest. Values of 0 count as inactive.

#include "cdrutils/vec.h"
#include "kutils/transform.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace Readers::Plain {

inline constexpr std::array<char, 4> kMagic = {'G', 'R', 'D', 'S'};

struct FileHeader {
    std::array<char, 4> magic;
    int32_t gridCount;
    double time; ///< NaN when the file states none.
};

struct GridHeader {
    std::array<char, 64> name; ///< Padded with zeros.
    CDRUtils::Vec3i size;
    KUtils::Transform cellToObject;
};

struct Grid {
    std::string name;
    CDRUtils::Vec3i size;
    std::vector<float> values;
    KUtils::Transform cellToObject = KUtils::Transform::identity();
};

/// The bytes of a file that holds `grids`.
inline std::string encode(const std::vector<Grid>& grids, std::optional<double> time = {})
{
    std::string bytes;
    const auto append = [&](const auto* items, size_t count) {
        bytes.append(reinterpret_cast<const char*>(items), count * sizeof(*items));
    };

    const FileHeader fileHeader{kMagic, int32_t(grids.size()), time.value_or(NAN)};
    append(&fileHeader, 1);
    for (const Grid& grid : grids) {
        GridHeader header{{}, grid.size, grid.cellToObject};
        grid.name.copy(header.name.data(), header.name.size() - 1);
        append(&header, 1);
        append(grid.values.data(), grid.values.size());
    }
    return bytes;
}

} // namespace Readers::Plain
