#pragma once

// Writes .ovr files, as the simulator would:
//
//     CacheWriter::Frame frame({32, 32, 64});
//     frame.addGrid(GridChannels::ChSmoke, [](int x, int y, int z) { return z < 10 ? 1.0f : 0.0f; });
//     frame.addParticles("Foam", positions).add(ParticleChannels::Id, ids);
//     CacheWriter::write("smoke_0001.ovr", frame);

#include "cache/cache_params.h"
#include "cache/grid_channels.h"
#include "cache/particle_channels.h"
#include "cdrutils/vec.h"
#include "kutils/transform.h"

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace CacheWriter {

/// How an array of floats becomes an SG stream.
struct Coding {
    static constexpr int kLossless = 20;

    int qualityBits = kLossless; ///< 1 to 19 quantise each block to that many bits of its range.
    int order = 1;               ///< Of the predictor.
    int blocks = 1;              ///< Blocks decode in parallel. Fewer are written when there are too few values.
};

struct Grid {
    GridChannels::Enum channel;
    std::vector<float> values; ///< x fastest.
    Coding coding;
};

struct ParticleChannel {
    int channel;
    std::vector<uint32_t> words; ///< Components interleaved.
    ParticleCompression method;  ///< Applies to ParticleLayout::Chunk.
};

struct ParticleSystem {
    std::string name;
    int count = 0;
    std::vector<ParticleChannel> channels;
    Coding coding; ///< Of the channels that become SG streams.
    int32_t systemValue = 0;
    uint64_t systemData = 0;

    /// Adds a channel from one float, KUtils::Vector, KUtils::Color, int32_t or int64_t (IDs) for each particle.
    template <class T>
    ParticleSystem& add(int channel, const std::vector<T>& values,
                        ParticleCompression method = ParticleCompression::Stored)
    {
        std::vector<uint32_t> words(values.size() * sizeof(T) / sizeof(uint32_t));
        if (!words.empty())
            std::memcpy(words.data(), values.data(), values.size() * sizeof(T));
        channels.push_back({channel, std::move(words), method});
        return *this;
    }
};

/// Where in the file the particles go.
enum class ParticleLayout {
    Chunk,            ///< Each channel compressed by its own method, and decompressed on first use.
    FloatRecord,      ///< Plain floats among the header records.
    CompressedRecord, ///< SG streams among the header records.
};

struct Frame {
    CDRUtils::Vec3i resolution;
    KUtils::Transform gridTransform = KUtils::Transform::identity(); ///< Object space to voxel space.
    int frameNumber = 0;
    float velocityScale = 1.0f; ///< Turns the stored velocities into voxels per frame.
    CacheParams params;
    std::string info;

    std::deque<Grid> grids;
    std::vector<uint32_t> packedColor; ///< Empty, or one 0x00RRGGBB for each voxel.
    std::deque<ParticleSystem> particleSystems;

    int version = 6; ///< 2 to 6. Below 5, grids are predicted along three axes.
    ParticleLayout particleLayout = ParticleLayout::Chunk;
    bool writeParticleDirectory = true; ///< Names, counts and bounds, for header-only reads.
    bool writeRanges = true;            ///< Each grid's minimum and maximum.

    explicit Frame(const CDRUtils::Vec3i& resolution = {0, 0, 0}) : resolution(resolution) {}

    Grid& addGrid(GridChannels::Enum channel, std::vector<float> values, Coding coding = {});
    Grid& addGrid(GridChannels::Enum channel, const std::function<float(int x, int y, int z)>& value,
                  Coding coding = {});

    /// `positions` are in voxel space.
    ParticleSystem& addParticles(std::string name, const std::vector<KUtils::Vector>& positions,
                                 ParticleCompression method = ParticleCompression::Stored);

    /// Sets gridTransform for cubic cells of `cellSize`, with the middle of the grid's floor at the object's origin.
    void standOnOrigin(float cellSize);
};

/// The bytes of the frame's file. Throws std::invalid_argument for a channel of the wrong length.
std::string encode(const Frame& frame);

/// Writes the frame to a UTF-8 path. Throws std::runtime_error when it cannot.
void write(const std::string& path, const Frame& frame);

} // namespace CacheWriter
