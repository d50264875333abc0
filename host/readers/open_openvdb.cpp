// The only file that sees OpenVDB, whose headers are very slow to compile.

#include "host/readers/plain_file.h"
#include "host/readers/tree_check.h"
#include "kutils/numeric.h"

#include <openvdb/io/DelayedLoadMetadata.h>
#include <openvdb/io/File.h>
#include <openvdb/openvdb.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace Readers {
namespace {

/// The types of grid that can become channels.
using ChannelGrids = openvdb::TypeList<openvdb::FloatGrid, openvdb::DoubleGrid, openvdb::Vec3SGrid, openvdb::Vec3DGrid>;

template <class Grid>
constexpr int kComponents = openvdb::VecTraits<typename Grid::ValueType>::Size;

/// OpenVDB's bounds end at the outermost active voxels. Without some background around those, the volume would be cut
/// off flat there, smoothing would have no room, and the velocity blend would smear them outwards.
constexpr double kMarginCells = 2;

Vec3i toCell(const openvdb::Coord& coord)
{
    return {coord.x(), coord.y(), coord.z()};
}

CellBox toCellBox(const openvdb::CoordBBox& box)
{
    return {toCell(box.min()), toCell(box.max())};
}

CellBox withMargin(CellBox cells)
{
    for (int axis = 0; axis < 3 && !cells.isEmpty(); ++axis) {
        cells.min[axis] = KUtils::saturatingCast(cells.min[axis] - kMarginCells);
        cells.max[axis] = KUtils::saturatingCast(cells.max[axis] + kMarginCells);
    }
    return cells;
}

KUtils::Vector toVector(const openvdb::Vec3d& v)
{
    return {float(v.x()), float(v.y()), float(v.z())};
}

VoxelSink::Value toValue(double value)
{
    return {float(value)};
}

VoxelSink::Value toValue(const openvdb::Vec3d& value)
{
    return {float(value.x()), float(value.y()), float(value.z())};
}

KUtils::Transform cellToObject(const openvdb::math::Transform& transform)
{
    const openvdb::Mat4d m = transform.baseMap()->getAffineMap()->getMat4();
    const auto row = [&](int i) { return toVector(m.row(i).getVec3()); };
    return {{{row(0), row(1), row(2)}}, row(3)};
}

/// 0 for a grid that cannot become a channel: one of integers or points, or in a camera's frustum.
int componentsOf(const openvdb::GridBase& grid)
{
    int components = 0;
    if (grid.transform().isLinear())
        grid.apply<ChannelGrids>([&]<class Grid>(const Grid&) { components = kComponents<Grid>; });
    return components;
}

/// Inactive values count too: the inside of a level set is made of them.
template <class Grid>
void emitValues(const Grid& grid, VoxelSink& sink)
{
    const auto& tree = grid.tree();
    const auto matters = [&](const auto& it) { return it.isValueOn() || !(*it == tree.background()); };
    sink.begin(toValue(tree.background()));

    auto tile = tree.cbeginValueAll();
    tile.setMaxDepth(tile.getLeafDepth() - 1);
    for (; tile; ++tile) {
        if (matters(tile))
            sink.fill(toCellBox(tile.getBoundingBox()), toValue(*tile), tile.isValueOn());
    }

    for (auto leaf = tree.cbeginLeaf(); leaf; ++leaf) {
        for (auto voxel = leaf->cbeginValueAll(); voxel; ++voxel) {
            if (matters(voxel))
                sink.set(toCell(voxel.getCoord()), toValue(*voxel), voxel.isValueOn());
        }
    }
}

/// OpenVDB reads past the end of a file without noticing, and allocates and copies whatever a length field asks for.
/// So the lengths are checked beforehand; those in the headers alone catch every file that was cut short.
class LengthCheck : openvdb::io::Archive {
public:
    enum class Depth { Headers, Trees };

    explicit LengthCheck(const std::string& path)
        : stream_(path, std::ios::binary), fileSize_(int64_t(std::filesystem::file_size(path)))
    {
        stream_.exceptions(std::ios::failbit | std::ios::badbit);
    }

    void verify(Depth depth)
    {
        readHeader(stream_);
        setFormatVersion(stream_);
        skipMetadata();
        if (fileVersion() < openvdb::OPENVDB_FILE_VERSION_NODE_MASK_COMPRESSION)
            return; // Very old files are laid out differently.

        // A streamed file does not say where its grids end, and OpenVDB reads them all on opening it.
        const bool streamed = !inputHasGridOffsets();
        for (int left = readGridCount(stream_); left > 0; --left) {
            const GridHeader grid = readGridHeader();
            const bool knownType = grid.format.valueBytes > 0;
            if (!streamed && depth == Depth::Headers) {
                skipField(); // The transform's type.
            } else if (knownType) {
                verifyGrid(grid);
            } else if (streamed) {
                return;
            }
            if (!streamed)
                skip(std::max<int64_t>(grid.end, 0) - stream_.tellg());
        }
    }

private:
    struct GridHeader {
        TreeFormat format; ///< Without sizes for a type that never becomes a channel.
        bool sharesTree = false;
        int64_t end = 0;
    };

    GridHeader readGridHeader()
    {
        GridHeader grid;
        skipField(); // The name.
        const std::string type = readField();
        grid.sharesTree = !readField().empty();
        const auto [start, leafValues, end] = readValue<std::array<int64_t, 3>>(stream_);
        if (inputHasGridOffsets() && start != stream_.tellg())
            throw std::runtime_error("a grid is not where its header says");
        grid.end = end;

        const uint32_t compression = readValue<uint32_t>(stream_);
        grid.format.zip = compression & openvdb::io::COMPRESS_ZIP;
        grid.format.blosc = compression & openvdb::io::COMPRESS_BLOSC;
        grid.format.activeOnly = compression & openvdb::io::COMPRESS_ACTIVE_MASK;

        const bool halfFloats = skipMetadata();
        ChannelGrids::foreach ([&]<class Grid>(const Grid&) {
            using Value = typename Grid::ValueType;
            if (type.starts_with(Grid::gridType())) {
                grid.format.valueBytes = sizeof(Value);
                grid.format.storedBytes = halfFloats ? kComponents<Grid> * sizeof(uint16_t) : sizeof(Value);
            }
        });
        return grid;
    }

    void verifyGrid(const GridHeader& grid)
    {
        const std::streampos transformStart = stream_.tellg();
        skipField(); // Its type.
        openvdb::math::Transform().read(stream_.seekg(transformStart));
        if (!grid.sharesTree)
            checkTree(stream_, grid.format);
    }

    int64_t withinFile(int64_t bytes)
    {
        if (bytes < 0 || bytes > fileSize_ - stream_.tellg())
            throw std::runtime_error("a length reaches beyond the file");
        return bytes;
    }

    void skip(int64_t bytes) { stream_.seekg(withinFile(bytes), std::ios::cur); }

    /// A field starts with its length.
    void skipField() { skip(readValue<uint32_t>(stream_)); }

    std::string readField()
    {
        std::string field(size_t(withinFile(readValue<uint32_t>(stream_))), '\0');
        stream_.read(field.data(), std::ssize(field));
        return field;
    }

    /// Tells whether the entries say that values are saved as half floats.
    bool skipMetadata()
    {
        bool halfFloats = false;
        for (uint32_t left = readValue<uint32_t>(stream_); left > 0; --left) {
            const std::string name = readField();
            const std::string type = readField();
            if (name == openvdb::GridBase::META_SAVE_HALF_FLOAT && type == openvdb::BoolMetadata::staticTypeName())
                halfFloats = readField()[0] != 0;
            else if (type == openvdb::io::DelayedLoadMetadata::staticTypeName())
                checkLeafTable(readField(), fileSize_);
            else
                skipField();
        }
        return halfFloats;
    }

    std::ifstream stream_;
    int64_t fileSize_;
};

class OpenVdbFile final : public GridFile {
public:
    explicit OpenVdbFile(const char* path) : file_(path)
    {
        LengthCheck(path).verify(LengthCheck::Depth::Headers);
        size = int64_t(std::filesystem::file_size(path));
        file_.open(/*delayLoad=*/false);
        readTime(*file_.getMetadata());

        // The iterator's names are unique even where the grids' own are not.
        for (auto name = file_.beginName(); name != file_.endName(); ++name) {
            const openvdb::GridBase::Ptr header = file_.readGridMetadata(*name);
            if (const int components = componentsOf(*header)) {
                const CellBox bounds = withMargin(boundsOf(*header, *name));
                grids.push_back({*name, components, bounds, cellToObject(header->transform())});
                readTime(*header);
            }
        }
    }

    void read(size_t index, VoxelSink& sink) override
    {
        readGrid(grids[index].name)->apply<ChannelGrids>([&](const auto& grid) { emitValues(grid, sink); });
    }

private:
    openvdb::GridBase::ConstPtr readGrid(const std::string& name)
    {
        if (!std::exchange(treesChecked_, true))
            LengthCheck(file_.filename()).verify(LengthCheck::Depth::Trees);
        return file_.readGrid(name);
    }

    /// Most writers save the bounds; without them the whole grid has to be read.
    CellBox boundsOf(const openvdb::GridBase& header, const std::string& name)
    {
        const auto min = header.getMetadata<openvdb::Vec3IMetadata>(openvdb::GridBase::META_FILE_BBOX_MIN);
        const auto max = header.getMetadata<openvdb::Vec3IMetadata>(openvdb::GridBase::META_FILE_BBOX_MAX);
        if (min && max)
            return toCellBox({openvdb::Coord(min->value()), openvdb::Coord(max->value())});
        return toCellBox(readGrid(name)->evalActiveVoxelBoundingBox());
    }

    void readTime(const openvdb::MetaMap& metadata)
    {
        if (time)
            return;
        if (const auto precise = metadata.getMetadata<openvdb::DoubleMetadata>("time"))
            time = precise->value();
        else if (const auto single = metadata.getMetadata<openvdb::FloatMetadata>("time"))
            time = single->value();
    }

    openvdb::io::File file_;
    bool treesChecked_ = false; ///< Put off, so that reading a header stays cheap.
};

} // namespace

std::unique_ptr<GridFile> openGridFile(const char* path)
{
    if (std::unique_ptr<GridFile> file = openPlainFile(path))
        return file;
    openvdb::initialize();
    return std::make_unique<OpenVdbFile>(path);
}

} // namespace Readers
