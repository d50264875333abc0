#include "host/readers/frame_import.h"

#include "cache/frame_data.h"
#include "cache/reading_budget.h"
#include "cache/trilinear.h"
#include "host/readers/grid_selection.h"
#include "host/readers/sparse_grid.h"

#include <stdexcept>

using KUtils::Transform;
using KUtils::Vector;

namespace Readers {
namespace {

/// Within this, sums and differences of cell coordinates fit an int.
constexpr float kMaxCoordinate = 1 << 29;

/// Grids whose cells lie closer together than this count as aligned.
constexpr float kAlignmentTolerance = 1e-3f;

/// The cells that cover the box between two points.
CellBox cellsAround(const Vector& low, const Vector& high)
{
    CellBox cells;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(std::abs(low[axis]) <= kMaxCoordinate && std::abs(high[axis]) <= kMaxCoordinate))
            throw std::bad_alloc();
        cells.min[axis] = int(std::floor(double(low[axis]) + kAlignmentTolerance));
        cells.max[axis] = int(std::ceil(double(high[axis]) - kAlignmentTolerance));
    }
    return cells;
}

/// Takes `count` items of `itemBytes` each from what the import may still cost, or throws std::bad_alloc.
void spend(ReadingBudget& budget, int64_t count, size_t itemBytes)
{
    if (!budget.spend(count, itemBytes))
        throw std::bad_alloc();
}

/// A grid's table of bricks is taken at once, for however far apart the file's grids say they lie. The bricks come
/// as cells are set, from what the file holds.
std::unique_ptr<SparseGrid> newGrid(ReadingBudget& budget, const Vec3i& size, float background)
{
    spend(budget, SparseGrid::tableBytes(size), 1);
    return std::make_unique<SparseGrid>(size, background);
}

KUtils::Box boxOf(const CellBox& cells)
{
    return {cells.min.toVector(), cells.max.toVector()};
}

Vec3i sizeOf(const CellBox& cells)
{
    return cells.max - cells.min + Vec3i{1, 1, 1};
}

/// The frame's grid, as a box in the cells of one grid of the file.
class FrameLayout {
public:
    FrameLayout(const std::vector<GridInfo>& grids, const std::vector<ChannelSource>& sources)
    {
        const auto voxelVolume = [&](const ChannelSource& source) {
            const GridInfo& grid = grids[source.grid];
            return std::pair(grid.bounds.isEmpty(), std::abs(grid.cellToObject.m.determinant()));
        };
        cellToObject_ = grids[std::ranges::min(sources, {}, voxelVolume).grid].cellToObject;
        if (!inverse(cellToObject_).isFinite())
            throw std::runtime_error("a grid's transform is singular");

        KUtils::Box all = KUtils::Box::empty();
        for (const ChannelSource& source : sources) {
            if (!grids[source.grid].bounds.isEmpty())
                all += boxOf(cellsCovering(grids[source.grid]));
        }
        // One voxel keeps the channels of an empty frame alive, so that it can be blended with the next.
        cells_ = all.isEmpty() ? CellBox{{0, 0, 0}, {0, 0, 0}} : cellsAround(all.pmin, all.pmax);
    }

    const CellBox& cells() const { return cells_; }

    Transform objectToFrame() const { return Transform::translation(-cells_.min.toVector()) * inverse(cellToObject_); }

    /// What each component of a direction in object space adds to its length in cells along `axis`.
    Vector cellsPerUnit(int axis) const { return transpose(inverse(cellToObject_.m))[axis]; }

    /// Carries this layout's cells into those of `grid`.
    Transform mappingTo(const GridInfo& grid) const { return between(cellToObject_, grid.cellToObject); }

    CellBox cellsCovering(const GridInfo& grid) const
    {
        const KUtils::Box box = transformBox(between(grid.cellToObject, cellToObject_), boxOf(grid.bounds));
        return cellsAround(box.pmin, box.pmax);
    }

    /// The cell of `grid` that is the frame's first, when their cells coincide.
    std::optional<Vec3i> firstCellIn(const GridInfo& grid) const
    {
        const KUtils::Box corners = boxOf(cells_);
        const Transform mapping = mappingTo(grid);
        const Vector first = mapping * corners.pmin;
        const Vec3i nearest = cellsAround(first, first).min;
        for (int i = 0; i < 8; ++i) {
            const Vector expected = nearest.toVector() + (corners.corner(i) - corners.pmin);
            if (!((mapping * corners.corner(i) - expected).length() <= kAlignmentTolerance))
                return std::nullopt;
        }
        return nearest;
    }

private:
    static Transform between(const Transform& from, const Transform& to)
    {
        const Transform mapping = from == to ? Transform::identity() : inverse(to) * from;
        if (!mapping.isFinite())
            throw std::runtime_error("a grid's transform is singular");
        return mapping;
    }

    Transform cellToObject_;
    CellBox cells_;
};

/// One channel on its way from the file to the frame.
struct Channel {
    ChannelSource source;
    Vector weights; ///< Of the components of the grid's values.
    std::unique_ptr<SparseGrid> values;
};

/// A file states velocities in object space, and a frame along its own axes, which may be turned or mirrored.
/// That takes all three components, so a velocity saved as scalar grids is right only in a grid that is not turned.
Vector weightsFor(const ChannelSource& source, const GridInfo& grid, const FrameLayout& layout)
{
    Vector weights{};
    if (!(GridChannels::bit(source.channel) & GridChannels::kVelocityMask))
        weights[source.component] = 1.0f;
    else if (const int axis = source.channel - GridChannels::ChVelX; grid.components == 1)
        weights.x = layout.cellsPerUnit(axis)[axis];
    else
        weights = layout.cellsPerUnit(source.component);
    return weights * source.scale;
}

/// Takes a box of a file's grid into the channels that it supplies. What lies outside is dropped, so a header that
/// misstates the bounds does no harm.
class ChannelSink final : public VoxelSink {
public:
    ChannelSink(std::span<Channel> channels, const CellBox& box, ReadingBudget& budget)
        : channels_(channels), box_(box), budget_(budget)
    {}

    void begin(const Value& background) override
    {
        for (Channel& channel : channels_)
            channel.values = newGrid(budget_, sizeOf(box_), valueFor(channel, background));
    }

    void set(const Vec3i& cell, const Value& value, bool active) override
    {
        if (clipped({cell, cell}).isEmpty())
            return;
        for (Channel& channel : channels_)
            channel.values->set(cell - box_.min, valueFor(channel, value), active);
    }

    void fill(const CellBox& cells, const Value& value, bool active) override
    {
        const CellBox inside = clipped(cells);
        if (inside.isEmpty())
            return;
        for (Channel& channel : channels_)
            channel.values->fill({inside.min - box_.min, inside.max - box_.min}, valueFor(channel, value), active);
    }

private:
    static float valueFor(const Channel& channel, const Value& value)
    {
        float sum = 0.0f;
        for (int component = 0; component < 3; ++component) {
            if (channel.weights[component] != 0.0f) // Or a NaN in one component would spoil the others.
                sum += value[component] * channel.weights[component];
        }
        return sum;
    }

    CellBox clipped(CellBox cells) const
    {
        for (int axis = 0; axis < 3; ++axis) {
            cells.min[axis] = std::max(cells.min[axis], box_.min[axis]);
            cells.max[axis] = std::min(cells.max[axis], box_.max[axis]);
        }
        return cells;
    }

    std::span<Channel> channels_;
    CellBox box_;
    ReadingBudget& budget_;
};

/// `own` holds the cells of `grid` from `ownCorner` on, with a border of background around them.
std::unique_ptr<SparseGrid> resample(const SparseGrid& own, const Vec3i& ownCorner, const GridInfo& grid,
                                     const FrameLayout& layout, ReadingBudget& budget)
{
    auto result = newGrid(budget, sizeOf(layout.cells()), own.background());
    const Transform toOwn = Transform::translation(-ownCorner.toVector()) * layout.mappingTo(grid);
    forEachCell(layout.cellsCovering(grid), [&](const Vec3i& cell) {
        const TrilinearStencil stencil(own.size(), toOwn * cell.toVector());
        const float* weight = stencil.weights.data();
        float excess = 0.0f;
        own.forEachInCube<2>({stencil.cell[0], stencil.cell[1], stencil.cell[2]},
                             [&](float value) { excess += *weight++ * (value - own.background()); });
        if (excess != 0.0f && containsCell(result->size(), cell - layout.cells().min))
            result->set(cell - layout.cells().min, own.background() + excess, true);
    });
    return result;
}

/// All of `channels` come from the same grid, which is read once.
void readChannels(GridFile& file, const FrameLayout& layout, std::span<Channel> channels, ReadingBudget& budget)
{
    const size_t index = channels.front().source.grid;
    const GridInfo& grid = file.grids[index];

    const std::optional<Vec3i> first = grid.bounds.isEmpty() ? Vec3i{0, 0, 0} : layout.firstCellIn(grid);
    if (first) {
        ChannelSink sink(channels, {*first, *first + (layout.cells().max - layout.cells().min)}, budget);
        return file.read(index, sink);
    }

    const KUtils::Box bordered = boxOf(grid.bounds).widened(1.0f);
    const CellBox box = cellsAround(bordered.pmin, bordered.pmax);
    ChannelSink sink(channels, box, budget);
    file.read(index, sink);
    for (Channel& channel : channels)
        channel.values = resample(*channel.values, box.min, grid, layout, budget);
}

void handOver(std::unique_ptr<SparseGrid> values, GridChannelProxy<float>& handle, ChannelStorage kind,
              ReadingBudget& budget)
{
    const Vec3i size = values->size();
    if (kind == ChannelStorage::Dense)
        spend(budget, checkedVoxelCount(size), sizeof(float));
    if (!(kind == ChannelStorage::Dense ? handle.allocate(size) : handle.createStorage()))
        throw std::bad_alloc();

    GridChannelStorage<float>& storage = *handle.storage;
    values->widenRange(storage.min, storage.max);
    handle.min = storage.min;
    handle.max = storage.max;

    if (kind == ChannelStorage::Dense) {
        float* next = storage.data.data();
        forEachCell({{0, 0, 0}, size - Vec3i{1, 1, 1}}, [&](const Vec3i& cell) { *next++ = values->at(cell); });
    } else {
        storage.refCount = 1;
        storage.resolution = size;
        storage.isVDB = true;
        storage.vdbGrid = values.release();
        handle.valid = true;
    }
}

void readAllChannels(GridFile& file, const std::vector<ChannelSource>& sources, const FrameLayout& layout,
                     CindraFrameData& frame, ChannelStorage storage)
{
    ReadingBudget budget(std::clamp<int64_t>(file.size, 0, ReadingBudget::kLargestFile));
    for (size_t grid = 0; grid < file.grids.size(); ++grid) {
        std::vector<Channel> channels;
        for (const ChannelSource& source : sources) {
            if (source.grid == grid)
                channels.push_back({source, weightsFor(source, file.grids[grid], layout), nullptr});
        }
        if (channels.empty())
            continue;

        readChannels(file, layout, channels, budget);
        for (Channel& channel : channels) {
            if (!channel.values)
                throw std::runtime_error("a grid is not of the type that its header states");
            handOver(std::move(channel.values), frame.channels[channel.source.channel], storage, budget);
        }
    }
}

} // namespace

bool importFrame(GridFile& file, CindraFrameData& frame, std::span<const CacheIO::GridMapping> mappings,
                 bool headerOnly, ChannelStorage storage)
{
    frame.frameNumber = 0;
    frame.resolution = {0, 0, 0};
    frame.gridTransform = Transform::identity();
    if (file.time)
        frame.params.time = *file.time;

    const std::vector<ChannelSource> sources = selectGrids(file.grids, mappings);
    if (!sources.empty()) {
        const FrameLayout layout(file.grids, sources);
        frame.resolution = sizeOf(layout.cells());
        frame.gridTransform = layout.objectToFrame();
        if (checkedVoxelCount(frame.resolution) < 0)
            throw std::bad_alloc();

        if (!headerOnly)
            readAllChannels(file, sources, layout, frame, storage);
        for (const ChannelSource& source : sources)
            frame.channelFlags |= GridChannels::bit(source.channel);
    }
    return file.time.has_value();
}

} // namespace Readers
