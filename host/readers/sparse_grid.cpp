/*
 * Keeps a float grid as a table of atomic pointers to bricks, where uniform regions point to
 * bricks shared through a map. Writes go through ownBrick, which swaps a private copy into the
 * table before a shared brick would change. set() then carries the value into the aprons of lower
 * neighbours, while fill() may replace whole bricks and repairs the aprons afterwards.
 * ActiveCursor and widenRange walk the finished table brick by brick.
 */
#include "host/readers/sparse_grid.h"

#include <bit>

namespace Readers {

SparseGrid::Brick::Brick(float value, bool allActive, bool shared) : isShared(shared)
{
    values.fill(value);
    for (std::atomic<uint64_t>& word : active)
        word.store(allActive ? ~uint64_t{0} : 0, std::memory_order_relaxed);
}

int SparseGrid::Brick::firstActiveFrom(int index) const
{
    // Looks at one word of 64 cells at a time; the shift drops the cells before index. From 70, it
    // shifts word 1 by 6, so a first bit at cell 73 is found 3 further on; if there is none, the
    // search goes on at 128. An index of kBrickCells is allowed and finds nothing.
    for (; index < kBrickCells; index = (index | 63) + 1) {
        if (const uint64_t bits = active[index >> 6].load(std::memory_order_relaxed) >> (index & 63))
            return index + std::countr_zero(bits);
    }
    return kBrickCells;
}

namespace {

Vec3i brickCountsOf(const Vec3i& size, int brickWidth)
{
    Vec3i counts{};
    // Rounds up: 8 cells take one brick and 9 take two. A size of 0 still gives one, as -1 / 8 is
    // 0.
    for (int axis = 0; axis < 3; ++axis)
        counts[axis] = (size[axis] - 1) / brickWidth + 1;
    return counts;
}

} // namespace

int64_t SparseGrid::tableBytes(const Vec3i& size)
{
    const Vec3i counts = brickCountsOf(size, kBrickWidth);
    // In double, since the product of three large counts could overflow an integer. The cap below
    // keeps the cast in range and the result still above that of any permitted grid.
    const double bricks = double(counts.x) * counts.y * counts.z;
    return int64_t(std::min(bricks, double(kMaxBricks + 1))) * int64_t(sizeof(std::atomic<Brick*>));
}

SparseGrid::SparseGrid(const Vec3i& size, float background)
    : size_(size), cubeCorners_{}, brickCounts_(brickCountsOf(size, kBrickWidth)), background_(background)
{
    for (int axis = 0; axis < 3; ++axis)
        cubeCorners_[axis] = std::max(size[axis] - 1, 0);
    if (double(brickCounts_.x) * brickCounts_.y * brickCounts_.z > kMaxBricks)
        throw std::bad_alloc();
    brickRowStride_ = size_t(brickCounts_.x);
    brickPlaneStride_ = brickRowStride_ * size_t(brickCounts_.y);

    // Atomics cannot be copied or moved, so the table is made at its full size and taken over
    // whole. Once filled below, no slot is ever null, and readers need no check.
    bricks_ = std::vector<std::atomic<Brick*>>(size_t(cellCount(brickCounts_)));
    Brick* const empty = &sharedBrick(background, false);
    for (std::atomic<Brick*>& slot : bricks_)
        slot.store(empty, std::memory_order_relaxed);
}

SparseGrid::~SparseGrid()
{
    // Shared bricks belong to the map and may stand in many slots, so only the others are deleted
    // here.
    for (const Brick* brick : bricks_) {
        if (!brick->isShared)
            delete brick;
    }
}

SparseGrid::Brick& SparseGrid::sharedBrick(float value, bool active)
{
    // Keyed by bits, so that 0 and -0 stay apart and a NaN finds its own brick again. The table
    // keeps pointers to these bricks, which a std::map never moves. The insertion takes no lock.
    return sharedBricks_.try_emplace({std::bit_cast<uint32_t>(value), active}, value, active, true).first->second;
}

SparseGrid::Brick& SparseGrid::ownBrick(size_t index)
{
    Brick* current = bricks_[index].load(std::memory_order_acquire);
    if (!current->isShared)
        return *current;

    // Another thread may be about to write to the same brick; the first copy wins.
    auto copy = std::make_unique<Brick>(current->values[0], current->firstActiveFrom(0) == 0, false);
    // If the exchange fails, it loads the winner's brick into current, and the unused copy is
    // freed on return.
    return bricks_[index].compare_exchange_strong(current, copy.get()) ? *copy.release() : *current;
}

CellBox SparseGrid::cellsOf(size_t brick) const
{
    const Vec3i position = cellAt(brickCounts_, int64_t(brick));
    CellBox cells;
    for (int axis = 0; axis < 3; ++axis) {
        cells.min[axis] = position[axis] * kBrickWidth;
        // Clipped at the grid's upper end: with a size of 10, the second brick has cells 8 to 9.
        cells.max[axis] = std::min(cells.min[axis] + kBrickWidth, size_[axis]) - 1;
    }
    return cells;
}

void SparseGrid::set(const Vec3i& cell, float value, bool active)
{
    Brick& brick = ownBrick(brickIndex(cell));
    brick.values[placeInBrick(cell)] = value;
    if (active) {
        const int index = indexInBrick(cell);
        // Atomic because 64 cells share a word, and threads that set different cells of it must
        // not lose each other's bits.
        brick.active[index >> 6].fetch_or(uint64_t{1} << (index & 63), std::memory_order_relaxed);
    }
    copyIntoAprons(cell, value);
}

namespace {

bool sameBits(float a, float b)
{
    // With ==, a NaN would never match its own copy, and shared bricks would be split for nothing.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

void SparseGrid::copyIntoAprons(const Vec3i& cell, float value)
{
    // Only a cell on a lower face of its brick is in other aprons: up to seven of them, across faces, edges and the
    // corner. Each place of an apron belongs to one cell, so threads that write distinct cells never meet here.
    const Vec3i place = inBrick(cell);
    if (place.x != 0 && place.y != 0 && place.z != 0)
        return;
    const Vec3i position = {cell.x >> kBrickShift, cell.y >> kBrickShift, cell.z >> kBrickShift};
    // Each bit of below picks an axis along which to step one brick down. Cell (8, 3, 0) is at
    // place (0, 3, 0) of brick (1, 0, 0), so only below = 1 fits, and brick (0, 0, 0) takes it at
    // place (8, 3, 0).
    for (int below = 1; below < 8; ++below) {
        Vec3i neighbour = position, placeThere = place;
        bool holdsCell = true;
        for (int axis = 0; axis < 3; ++axis) {
            if (below >> axis & 1) {
                holdsCell = holdsCell && place[axis] == 0 && position[axis] > 0;
                --neighbour[axis];
                placeThere[axis] = kBrickWidth;
            }
        }
        // Has to come before the index, as a neighbour may be at -1 here.
        if (!holdsCell)
            continue;
        const size_t index = size_t(cellIndex(brickCounts_, neighbour));
        const size_t slot = size_t(cellIndex(kStoredSize, placeThere));
        // A shared brick that has the value there already stays shared.
        if (!sameBits(brick(index).values[slot], value))
            ownBrick(index).values[slot] = value;
    }
}

void SparseGrid::refreshApron(const Vec3i& position)
{
    const Vec3i origin = {position.x * kBrickWidth, position.y * kBrickWidth, position.z * kBrickWidth};
    const auto forEachApronCell = [&](auto&& visit) {
        forEachCell({{0, 0, 0}, {kBrickWidth, kBrickWidth, kBrickWidth}}, [&](const Vec3i& place) {
            const Vec3i cell = origin + place;
            if ((place.x == kBrickWidth || place.y == kBrickWidth || place.z == kBrickWidth) &&
                containsCell(size_, cell))
                visit(size_t(cellIndex(kStoredSize, place)), at(cell));
        });
    };

    const size_t index = size_t(cellIndex(brickCounts_, position));
    bool upToDate = true;
    // Compares before writing, so that a shared brick among equal neighbours stays shared. at()
    // reads a cell from its own brick and never from an apron, so bricks can be refreshed in any
    // order.
    forEachApronCell(
        [&](size_t slot, float value) { upToDate = upToDate && sameBits(brick(index).values[slot], value); });
    if (upToDate)
        return;
    Brick& own = ownBrick(index);
    forEachApronCell([&](size_t slot, float value) { own.values[slot] = value; });
}

void SparseGrid::fill(const CellBox& cells, float value, bool active)
{
    const auto brickOf = [](const Vec3i& cell) {
        return Vec3i{cell.x >> kBrickShift, cell.y >> kBrickShift, cell.z >> kBrickShift};
    };
    forEachCell({brickOf(cells.min), brickOf(cells.max)}, [&](const Vec3i& position) {
        const size_t index = size_t(cellIndex(brickCounts_, position));
        CellBox part = cellsOf(index);
        for (int axis = 0; axis < 3; ++axis) {
            part.min[axis] = std::max(part.min[axis], cells.min[axis]);
            part.max[axis] = std::min(part.max[axis], cells.max[axis]);
        }

        // Only a shared brick may be replaced: the slot holds the sole pointer to an own one,
        // which would leak. Cells 4 to 19 along each axis cover brick 1 whole, while bricks 0 and
        // 2 are set cell by cell.
        if (part.max - part.min + Vec3i{1, 1, 1} == kBrickSize && brick(index).isShared)
            bricks_[index] = &sharedBrick(value, active);
        else
            forEachCell(part, [&](const Vec3i& cell) { set(cell, value, active); });
    });

    // A brick given whole to a shared one has changed the aprons of those below it, and may need its own apron.
    const Vec3i lowest = brickOf(cells.min);
    // Bricks further up are left out, since their aprons only reach away from the box.
    forEachCell({{std::max(lowest.x - 1, 0), std::max(lowest.y - 1, 0), std::max(lowest.z - 1, 0)}, brickOf(cells.max)},
                [&](const Vec3i& position) { refreshApron(position); });
}

void SparseGrid::widenRange(float& min, float& max) const
{
    // A NaN fails both comparisons and leaves the range as it was.
    const auto widen = [&](float value) {
        min = std::min(min, value);
        max = std::max(max, value);
    };
    for (size_t index = 0; index < bricks_.size(); ++index) {
        const Brick& current = brick(index);
        // One value stands for a whole shared brick. In an own brick, places outside the grid must
        // not count, hence cellsOf.
        if (current.isShared)
            widen(current.values[0]);
        else
            forEachCell(cellsOf(index), [&](const Vec3i& cell) { widen(current.values[placeInBrick(cell)]); });
    }
}

// Cursors can divide the work: with a stride of 3, those that skip 0, 1 and 2 bricks at first
// visit separate bricks and together all active ones.
SparseGrid::ActiveCursor::ActiveCursor(const SparseGrid& grid, int bricksToSkip) : grid_(grid)
{
    enterActiveBrick(0, bricksToSkip);
}

Vec3i SparseGrid::ActiveCursor::cell() const
{
    return grid_.cellsOf(brick_).min + cellAt(kBrickSize, indexInBrick_);
}

// Not to be called once done(), when brick_ is past the table.
void SparseGrid::ActiveCursor::advance(int brickStride)
{
    indexInBrick_ = grid_.brick(brick_).firstActiveFrom(indexInBrick_ + 1);
    if (indexInBrick_ == kBrickCells)
        enterActiveBrick(brick_ + 1, brickStride - 1);
}

void SparseGrid::ActiveCursor::enterActiveBrick(size_t from, int bricksToSkip)
{
    for (brick_ = from; !done(); ++brick_) {
        indexInBrick_ = grid_.brick(brick_).firstActiveFrom(0);
        // Bricks without active cells do not use up a skip, because the count only drops when the
        // first condition holds.
        if (indexInBrick_ < kBrickCells && bricksToSkip-- <= 0)
            return;
    }
}

} // namespace Readers
