/*
 * Opens the plain container and passes its grids on to a sink. openPlainFile checks the magic and
 * hands the stream, now just past the file header, to PlainFile, whose constructor walks the grid
 * headers and notes where the values of each grid start. read() seeks to those offsets later, so
 * the grids can be read in any order.
 */
#include "host/readers/plain_file.h"

#include "cache/grid_channel_proxy.h"
#include "host/readers/plain_format.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Readers {
namespace {

template <class T>
std::istream& readItems(std::istream& stream, T* items, size_t count = 1)
{
    return stream.read(reinterpret_cast<char*>(items), std::streamsize(count * sizeof(T)));
}

class PlainFile final : public GridFile {
public:
    PlainFile(std::ifstream stream, const Plain::FileHeader& header, int64_t fileSize) : stream_(std::move(stream))
    {
        // Set only after the probe in openPlainFile, which needs a short read to fail quietly;
        // from here on it throws.
        stream_.exceptions(std::ios::failbit | std::ios::badbit);
        if (!std::isnan(header.time))
            time = header.time;
        size = fileSize;
        for (int i = 0; i < header.gridCount; ++i)
            readGridHeader(fileSize);
    }

    void read(size_t grid, VoxelSink& sink) override
    {
        sink.begin({});
        const Vec3i last = grids[grid].bounds.max;
        if (grids[grid].bounds.isEmpty())
            return;

        stream_.seekg(valueOffsets_[grid]);
        std::vector<float> row(size_t(last.x) + 1);
        for (int z = 0; z <= last.z; ++z) {
            for (int y = 0; y <= last.y; ++y) {
                readItems(stream_, row.data(), row.size());
                for (int x = 0; x <= last.x; ++x) {
                    if (row[x] != 0.0f)
                        sink.set({x, y, z}, {row[x]}, true);
                }
            }
        }
    }

private:
    void readGridHeader(int64_t fileSize)
    {
        Plain::GridHeader header;
        readItems(stream_, &header);
        // A name may fill all 64 bytes, and the conversion from data() stops only at a zero.
        header.name.back() = '\0';

        const int64_t offset = stream_.tellg();
        const int64_t voxelCount = checkedVoxelCount(header.size);
        // Dividing the bytes left, rather than multiplying the count, cannot overflow: 40 bytes
        // left allow 10 voxels.
        if (voxelCount < 0 || voxelCount > (fileSize - offset) / int64_t(sizeof(float)))
            throw std::runtime_error("the file ends within a grid");

        // The upper corner is inclusive: a size of 4 ends at 3, and a size of 0 at -1, below the
        // lower corner.
        grids.push_back({header.name.data(), 1, {{0, 0, 0}, header.size - Vec3i{1, 1, 1}}, header.cellToObject});
        valueOffsets_.push_back(offset);
        stream_.seekg(offset + voxelCount * int64_t(sizeof(float)));
    }

    std::ifstream stream_;
    std::vector<int64_t> valueOffsets_;
};

} // namespace

std::unique_ptr<GridFile> openPlainFile(const char* path)
{
    // Going through u8string makes the path UTF-8 on every platform.
    const std::string_view bytes = path;
    const std::filesystem::path file(std::u8string(bytes.begin(), bytes.end()));
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw ImportFailure{ImportResult::CannotOpen};

    Plain::FileHeader header;
    // A file shorter than the header gives null too.
    if (!readItems(stream, &header) || header.magic != Plain::kMagic)
        return nullptr;
    return std::make_unique<PlainFile>(std::move(stream), header, int64_t(std::filesystem::file_size(file)));
}

} // namespace Readers
