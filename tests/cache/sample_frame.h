#pragma once

#include "cache/frame_data.h"
#include "host/cachewriter/cache_writer.h"

#include <cmath>

namespace TestSupport {

/// A small frame with every kind of grid and particle channel, as a starting point for damaging files.
inline CacheWriter::Frame sampleFrame(int version, CacheWriter::ParticleLayout layout)
{
    using namespace GridChannels;
    const auto wave = [](int x, int y, int z) { return z == 0 ? 0.0f : std::sin(float(x + 2 * y + 3 * z)); };

    CacheWriter::Frame frame({4, 3, 2});
    frame.version = version;
    frame.particleLayout = layout;
    frame.writeParticleDirectory = version % 2 == 0;
    frame.info = "sample";
    frame.addGrid(ChT, wave, {.qualityBits = 2, .order = 0});
    frame.addGrid(ChSmoke, wave, {.qualityBits = 8, .order = 2, .blocks = 2});
    frame.addGrid(ChVelX, wave);
    frame.addGrid(ChVelY, std::vector(24, 1.0f));
    frame.addGrid(ChVelZ, std::vector(24, 0.0f), {.blocks = 2});
    frame.packedColor.assign(24, 0x204080);

    const std::vector<KUtils::Vector> points = {{1, 1, 0}, {2, 1.5f, 1}, {0.5f, 2, 1}};
    frame.addParticles("Liquid", points, ParticleCompression::SGPlanar)
        .add(ParticleChannels::Velocity, points, ParticleCompression::ZipBitPlanes)
        .add(ParticleChannels::Age, std::vector{0.5f, 1.0f, 2.0f}, ParticleCompression::SGInterleaved)
        .add(ParticleChannels::Color, points, ParticleCompression::Zip)
        .add(ParticleChannels::Id, std::vector<int64_t>{7, 3, 9})
        .coding.qualityBits = 10;
    return frame;
}

/// Asks a frame for everything it has and reads it, so that a sanitizer sees what is too short or already freed.
inline void readEverything(CindraFrameData& frame)
{
    for (int channel = 0; channel < GridChannels::kSlotCount; ++channel) {
        float values[3];
        frame.getGridChannel(channel);
        frame.getChannelRange(channel, values);
        frame.sampleChannels(frame.resolution.toVector(), channel, 3, values);
        frame.gatherChannels(frame.resolution, channel, 3, values);
    }
    for (CindraFramePartSys& system : frame.particleSystems) {
        float value[3];
        for (int channel = 0; channel < ParticleChannels::kCount; ++channel)
            system.getParticleChannel(system.count - 1, channel, value);
        system.findById(INT64_MAX);
    }
}

} // namespace TestSupport
