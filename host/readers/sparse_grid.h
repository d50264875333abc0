#pragma once

#include "host/readers/grid_file.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace Readers {

/// A float grid in bricks of 8 x 8 x 8 cells, of which the uniform ones are shared. Each brick also keeps a copy of
/// the layer of cells beyond its upper faces (its apron), so that a cube of 2 x 2 x 2 cells inside the grid is always
/// in one brick. A read is two loads without a branch. Any number of threads may read, or set() distinct cells;
/// fill() is for one thread alone.
class SparseGrid {
public:
    /// The largest grid that is worth trying; its table of bricks takes a quarter of a gigabyte.
    static constexpr int64_t kMaxBricks = int64_t{1} << 25;

    /// Throws std::bad_alloc for a grid beyond kMaxBricks.
    SparseGrid(const Vec3i& size, float background);

    /// What the table of bricks of a grid of `size` takes, which is all that the grid takes before any cell is set:
    /// more than a grid beyond kMaxBricks may take.
    static int64_t tableBytes(const Vec3i& size);
    SparseGrid(const SparseGrid&) = delete;
    SparseGrid& operator=(const SparseGrid&) = delete;
    ~SparseGrid();

    const Vec3i& size() const { return size_; }
    float background() const { return background_; }

    /// `cell` must lie inside the grid, here and below.
    float at(const Vec3i& cell) const { return brickAt(cell).values[placeInBrick(cell)]; }

    void set(const Vec3i& cell, float value, bool active);
    void fill(const CellBox& cells, float value, bool active);

    /// Calls `visit(value)` for the Width^3 cells from `corner` upwards, x fastest. They are clamped into the grid.
    template <int Width, class Visitor>
    void forEachInCube(const Vec3i& corner, Visitor&& visit) const;

    /// Whether the cube of 2 x 2 x 2 cells from `corner` lies inside the grid.
    bool holdsCube(const Vec3i& corner) const
    {
        // One branch for the three axes, and a negative coordinate compares as a large one.
        return (uint32_t(corner.x) < uint32_t(cubeCorners_.x)) & (uint32_t(corner.y) < uint32_t(cubeCorners_.y)) &
               (uint32_t(corner.z) < uint32_t(cubeCorners_.z));
    }

    /// Where the cells of a cube that holdsCube() lie: the lower corner first, the next cell along x after it, then
    /// the row above at kCubeRowStride and the layer above at kCubePlaneStride.
    const float* cubeFrom(const Vec3i& corner) const
    {
        // The brick of the lower corner holds the other seven too, in its own cells or its apron. Inside the grid no
        // coordinate is negative, which spares the brick's index the widening of signed ones.
        // The two products do not wait for each other, as nested ones would.
        const auto brickAlong = [](int cell) { return size_t(uint32_t(cell) >> kBrickShift); };
        const size_t index =
            brickAlong(corner.x) + brickRowStride_ * brickAlong(corner.y) + brickPlaneStride_ * brickAlong(corner.z);
        return &brick(index).values[size_t(placeInBrick(corner))];
    }

    /// Widens [min, max] by every cell's value.
    void widenRange(float& min, float& max) const;

    /// Walks over the active cells of every n-th brick that has any.
    class ActiveCursor {
    public:
        ActiveCursor(const SparseGrid& grid, int bricksToSkip);

        bool done() const { return brick_ == grid_.bricks_.size(); }
        Vec3i cell() const;
        void advance(int brickStride);

    private:
        void enterActiveBrick(size_t from, int bricksToSkip);

        const SparseGrid& grid_;
        size_t brick_ = 0;
        int indexInBrick_ = 0;
    };

private:
    static constexpr int kBrickShift = 3;
    static constexpr int kBrickWidth = 1 << kBrickShift;
    static constexpr int kBrickCells = kBrickWidth * kBrickWidth * kBrickWidth;
    static constexpr Vec3i kBrickSize = {kBrickWidth, kBrickWidth, kBrickWidth};
    /// Along each axis, a brick's own cells and then one of its apron.
    static constexpr int kStoredWidth = kBrickWidth + 1;
    static constexpr Vec3i kStoredSize = {kStoredWidth, kStoredWidth, kStoredWidth};

public:
    static constexpr ptrdiff_t kCubeRowStride = kStoredWidth;
    static constexpr ptrdiff_t kCubePlaneStride = kStoredWidth * kStoredWidth;

private:
    /// Invariant: every place of the apron whose cell lies in the grid holds that cell's value, shared bricks
    /// included. So a brick may be shared only where its neighbours' nearest cells hold its value too.
    struct Brick {
        std::array<float, kStoredWidth * kStoredWidth * kStoredWidth> values; ///< x fastest, apron included.
        std::array<std::atomic<uint64_t>, kBrickCells / 64> active;
        bool isShared; ///< Uniform, and to be copied before a write.

        Brick(float value, bool allActive, bool shared);

        /// kBrickCells when there is none.
        int firstActiveFrom(int index) const;
    };

    /// Where the cells of a cube inside the grid lie along one axis, from the brick of its first cell.
    template <int Width>
    struct Axis {
        ptrdiff_t bricks[Width]; ///< Bricks onwards from the first, times the stride of the brick table.
        ptrdiff_t places[Width]; ///< Places in the brick, times the stride of its values along the axis.

        static Axis split(int first, ptrdiff_t brickStride, ptrdiff_t placeStride)
        {
            Axis axis;
#pragma GCC unroll 3
            for (int i = 0; i < Width; ++i) {
                const int cell = first + i;
                axis.bricks[i] = ptrdiff_t((cell >> kBrickShift) - (first >> kBrickShift)) * brickStride;
                axis.places[i] = ptrdiff_t(cell & (kBrickWidth - 1)) * placeStride;
            }
            return axis;
        }
    };

    /// The values of forEachInCube for a cube that reaches beyond the grid, clamped into it, x fastest.
    template <int Width>
    void gatherAcrossBricks(const Vec3i& corner, float* values) const;

    static Vec3i inBrick(const Vec3i& cell)
    {
        constexpr int kMask = kBrickWidth - 1;
        return {cell.x & kMask, cell.y & kMask, cell.z & kMask};
    }

    /// Of the cell's bit in `Brick::active`.
    static int indexInBrick(const Vec3i& cell)
    {
        return int(cellIndex(kBrickSize, inBrick(cell)));
    }

    /// Of the cell's value in its own brick.
    static int placeInBrick(const Vec3i& cell)
    {
        return int(cellIndex(kStoredSize, inBrick(cell)));
    }

    size_t brickIndex(const Vec3i& cell) const
    {
        return size_t(cellIndex(brickCounts_, {cell.x >> kBrickShift, cell.y >> kBrickShift, cell.z >> kBrickShift}));
    }

    const Brick& brick(size_t index) const
    {
        return *bricks_[index].load(std::memory_order_acquire);
    }
    const Brick& brickAt(const Vec3i& cell) const
    {
        return brick(brickIndex(cell));
    }

    /// The cells of a brick that belong to the grid.
    CellBox cellsOf(size_t brick) const;

    Brick& ownBrick(size_t index);
    Brick& sharedBrick(float value, bool active);

    /// Copies the value of a cell into the aprons of the bricks below it that have the cell in theirs.
    void copyIntoAprons(const Vec3i& cell, float value);
    /// Brings the whole apron of a brick up to date, and gives the brick its own values where it needs them.
    void refreshApron(const Vec3i& brickPosition);

    Vec3i size_;
    Vec3i cubeCorners_; ///< Cells from which a cube of 2 x 2 x 2 fits inside, along each axis.
    Vec3i brickCounts_;
    float background_;
    size_t brickRowStride_;                                   ///< Of the table of bricks: brickCounts_.x.
    size_t brickPlaneStride_;                                 ///< brickCounts_.x * brickCounts_.y.
    std::vector<std::atomic<Brick*>> bricks_;                 ///< Beside the sizes, which every cube sum reads with it.
    std::map<std::pair<uint32_t, bool>, Brick> sharedBricks_; ///< By the value's bits, and whether it is active.
};

template <int Width, class Visitor>
void SparseGrid::forEachInCube(const Vec3i& corner, Visitor&& visit) const
{
    // A cube of width 2 inside the grid lies in one brick. Most wider ones do too, and the others find their bricks
    // by the same few additions, without a branch on the walls that they cross.
    if constexpr (Width == 2) {
        if (holdsCube(corner)) [[likely]] {
            const float* const first = cubeFrom(corner);
            constexpr ptrdiff_t kRow = kCubeRowStride, kPlane = kCubePlaneStride;
            constexpr ptrdiff_t kOffsets[8] = {0,      1,          kRow,          kRow + 1,
                                               kPlane, kPlane + 1, kPlane + kRow, kPlane + kRow + 1};
#pragma GCC unroll 8
            for (const ptrdiff_t offset : kOffsets)
                visit(first[offset]);
            return;
        }
    } else if (const auto inGrid = [](int first, int size) { return first >= 0 && first <= size - Width; };
               inGrid(corner.x, size_.x) && inGrid(corner.y, size_.y) && inGrid(corner.z, size_.z)) [[likely]] {
        // All that do not start too close to the upper faces of their first cell's brick: two in three of the cubes
        // of width 3. Along a ray, the branch costs less than looking up the brick of every cell.
        constexpr int kLastStart = kStoredWidth - Width;
        const Vec3i place = inBrick(corner);
        if ((place.x <= kLastStart) & (place.y <= kLastStart) & (place.z <= kLastStart)) {
            const float* const first = &brickAt(corner).values[size_t(placeInBrick(corner))];
#pragma GCC unroll 27
            for (int i = 0; i < Width * Width * Width; ++i) {
                const int dx = i % Width, dy = i / Width % Width, dz = i / (Width * Width);
                visit(first[dx + dy * kCubeRowStride + dz * kCubePlaneStride]);
            }
            return;
        }
        const Axis<Width> x = Axis<Width>::split(corner.x, 1, 1);
        const Axis<Width> y = Axis<Width>::split(corner.y, brickCounts_.x, kStoredWidth);
        const Axis<Width> z =
            Axis<Width>::split(corner.z, ptrdiff_t{brickCounts_.x} * brickCounts_.y, kStoredWidth * kStoredWidth);
        const std::atomic<Brick*>* const first = &bricks_[brickIndex(corner)];
#pragma GCC unroll 27
        for (int i = 0; i < Width * Width * Width; ++i) {
            const int dx = i % Width, dy = i / Width % Width, dz = i / (Width * Width);
            const Brick& brick = *first[x.bricks[dx] + y.bricks[dy] + z.bricks[dz]].load(std::memory_order_acquire);
            visit(brick.values[size_t(x.places[dx] + y.places[dy] + z.places[dz])]);
        }
        return;
    }

    // Gathered apart, so that the visitor's state can stay in registers.
    float values[Width * Width * Width];
    gatherAcrossBricks<Width>(corner, values);
#pragma GCC unroll 27
    for (const float value : values)
        visit(value);
}

template <int Width>
[[gnu::noinline]] void SparseGrid::gatherAcrossBricks(const Vec3i& corner, float* values) const
{
    // Clamped and split once for each axis, every cell is a brick and a place in it.
    struct Axis {
        ptrdiff_t bricks[Width]; ///< Brick coordinates, times the stride of the brick table along the axis.
        ptrdiff_t places[Width]; ///< Places in the brick, times the stride of its values along the axis.
    };
    const auto split = [](int first, int size, ptrdiff_t brickStride, ptrdiff_t placeStride) {
        Axis axis;
        for (int i = 0; i < Width; ++i) {
            const ptrdiff_t cell = std::clamp<ptrdiff_t>(ptrdiff_t{first} + i, 0, size - 1);
            axis.bricks[i] = (cell >> kBrickShift) * brickStride;
            axis.places[i] = (cell & (kBrickWidth - 1)) * placeStride;
        }
        return axis;
    };
    const Axis x = split(corner.x, size_.x, 1, 1);
    const Axis y = split(corner.y, size_.y, brickCounts_.x, kStoredWidth);
    const Axis z = split(corner.z, size_.z, ptrdiff_t{brickCounts_.x} * brickCounts_.y, kStoredWidth * kStoredWidth);
    const std::atomic<Brick*>* const table = bricks_.data();
#pragma GCC unroll 27
    for (int i = 0; i < Width * Width * Width; ++i) {
        const int dx = i % Width, dy = i / Width % Width, dz = i / (Width * Width);
        const Brick& brick = *table[x.bricks[dx] + y.bricks[dy] + z.bricks[dz]].load(std::memory_order_acquire);
        values[i] = brick.values[size_t(x.places[dx] + y.places[dy] + z.places[dz])];
    }
}

/// Calls `visit(cell)` for each cell of the box, x fastest.
template <class Visitor>
void forEachCell(const CellBox& box, Visitor&& visit)
{
    for (int z = box.min.z; z <= box.max.z; ++z) {
        for (int y = box.min.y; y <= box.max.y; ++y) {
            for (int x = box.min.x; x <= box.max.x; ++x)
                visit(Vec3i{x, y, z});
        }
    }
}

} // namespace Readers
