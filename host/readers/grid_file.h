#pragma once

#include "cache/import_result.h"
#include "cdrutils/vec.h"
#include "kutils/transform.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Readers {

using CDRUtils::Vec3i;

/// Beside the bridge's own codes: the file is of a format that this build's reader library cannot read, where a
/// library of the plain test format stands in for the real one.
inline constexpr ImportResult kFormatNotInThisBuild = ImportResult(64);

/// Ends an import with a particular code. Any other exception but std::bad_alloc stands for a damaged file.
struct ImportFailure {
    ImportResult code;
};

/// The cells from `min` to `max`, both included.
struct CellBox {
    Vec3i min{0, 0, 0};
    Vec3i max{-1, -1, -1};

    bool isEmpty() const { return max.x < min.x || max.y < min.y || max.z < min.z; }
};

/// What a file's header tells of one of its grids.
struct GridInfo {
    std::string name;
    int components = 1; ///< 1 or 3.
    CellBox bounds;     ///< Holds all active voxels.
    KUtils::Transform cellToObject = KUtils::Transform::identity();
};

/// Receives the values of a grid: first the background, then whatever is active or differs from it.
class VoxelSink {
public:
    using Value = std::array<float, 3>; ///< A scalar grid uses the first.

    virtual void begin(const Value& background) = 0;
    virtual void set(const Vec3i& cell, const Value& value, bool active) = 0;
    virtual void fill(const CellBox& cells, const Value& value, bool active) = 0;

protected:
    ~VoxelSink() = default;
};

/// An open file of named grids, in whichever format.
class GridFile {
public:
    virtual ~GridFile() = default;

    std::vector<GridInfo> grids; ///< Those that can become channels.
    std::optional<double> time;
    int64_t size = 0; ///< Of the file, in bytes: what importing it may cost in memory follows from it.

    virtual void read(size_t grid, VoxelSink& sink) = 0;
};

/// Opens a file at a UTF-8 path in one of the formats that this library was built with. Throws when it cannot.
std::unique_ptr<GridFile> openGridFile(const char* path);

} // namespace Readers
