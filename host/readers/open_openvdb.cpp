// The only file that sees OpenVDB, whose headers are very slow to compile.

#include "host/readers/plain_file.h"

#include <openvdb/io/File.h>
#include <openvdb/openvdb.h>

#include <filesystem>
#include <fstream>

namespace Readers {
namespace {

Vec3i toCell(const openvdb::Coord& coord)
{
    return {coord.x(), coord.y(), coord.z()};
}

CellBox toCellBox(const openvdb::CoordBBox& box)
{
    return {toCell(box.min()), toCell(box.max())};
}

KUtils::Vector toVector(const openvdb::Vec3d& v)
{
    return {float(v.x()), float(v.y()), float(v.z())};
}

VoxelSink::Value toValue(double value)
{
    return {float(value)};
}

VoxelSink::Value toValue(const openvdb::Vec3s& value)
{
    return {value.x(), value.y(), value.z()};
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
    if (!grid.transform().isLinear())
        return 0;
    if (grid.isType<openvdb::FloatGrid>() || grid.isType<openvdb::DoubleGrid>())
        return 1;
    return grid.isType<openvdb::Vec3SGrid>() ? 3 : 0;
}

/// Inactive values count too: the inside of a level set is made of them.
template <class Grid>
void emitValues(const openvdb::GridBase& base, VoxelSink& sink)
{
    if (!base.isType<Grid>())
        return;
    const auto& tree = static_cast<const Grid&>(base).tree();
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

/// OpenVDB reads past the end of a file without noticing, and allocates whatever a length field asks for. So the
/// lengths in the headers are checked beforehand, which catches every file that was cut short.
class LengthCheck : openvdb::io::Archive {
public:
    explicit LengthCheck(const char* path)
        : stream_(path, std::ios::binary), fileSize_(int64_t(std::filesystem::file_size(path)))
    {
        stream_.exceptions(std::ios::failbit | std::ios::badbit);
    }

    void verify()
    {
        readHeader(stream_);
        skipMetadata();

        if (!inputHasGridOffsets() || fileVersion() < openvdb::OPENVDB_FILE_VERSION_NODE_MASK_COMPRESSION)
            return; // Streamed and very old files are laid out differently.

        for (int left = readGridCount(stream_); left > 0; --left) {
            skipFields(3); // The grid's name and type, and the name of the grid whose tree it shares.
            skip(2 * sizeof(int64_t));
            const int64_t end = read<int64_t>();
            skip(sizeof(uint32_t)); // The compression.
            skipMetadata();
            skipFields(1); // The transform's type.
            skip(std::max<int64_t>(end, 0) - stream_.tellg());
        }
    }

private:
    template <class T>
    T read()
    {
        T value = 0;
        stream_.read(reinterpret_cast<char*>(&value), sizeof(value));
        return value;
    }

    void skip(int64_t bytes)
    {
        if (bytes < 0 || bytes > fileSize_ - stream_.tellg())
            throw std::runtime_error("a length reaches beyond the file");
        stream_.seekg(bytes, std::ios::cur);
    }

    /// A field starts with its length.
    void skipFields(int64_t count)
    {
        for (; count > 0; --count)
            skip(read<uint32_t>());
    }

    /// Each entry has a name, a type and a value.
    void skipMetadata() { skipFields(int64_t{3} * read<uint32_t>()); }

    std::ifstream stream_;
    int64_t fileSize_;
};

class OpenVdbFile final : public GridFile {
public:
    explicit OpenVdbFile(const char* path) : file_(path)
    {
        LengthCheck(path).verify();
        file_.open(/*delayLoad=*/false);
        readTime(*file_.getMetadata());

        // The iterator's names are unique even where the grids' own are not.
        for (auto name = file_.beginName(); name != file_.endName(); ++name) {
            const openvdb::GridBase::Ptr header = file_.readGridMetadata(*name);
            if (const int components = componentsOf(*header)) {
                grids.push_back({*name, components, boundsOf(*header, *name), cellToObject(header->transform())});
                readTime(*header);
            }
        }
    }

    void read(size_t index, VoxelSink& sink) override
    {
        const openvdb::GridBase::Ptr grid = file_.readGrid(grids[index].name);
        emitValues<openvdb::FloatGrid>(*grid, sink);
        emitValues<openvdb::DoubleGrid>(*grid, sink);
        emitValues<openvdb::Vec3SGrid>(*grid, sink);
    }

private:
    /// Most writers save the bounds; without them the whole grid has to be read.
    CellBox boundsOf(const openvdb::GridBase& header, const std::string& name)
    {
        const auto min = header.getMetadata<openvdb::Vec3IMetadata>(openvdb::GridBase::META_FILE_BBOX_MIN);
        const auto max = header.getMetadata<openvdb::Vec3IMetadata>(openvdb::GridBase::META_FILE_BBOX_MAX);
        if (min && max)
            return toCellBox({openvdb::Coord(min->value()), openvdb::Coord(max->value())});
        return toCellBox(file_.readGrid(name)->evalActiveVoxelBoundingBox());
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
