/*
 * Builds small cache frames in memory, blends them and compares the result voxel by voxel. Grids
 * are described by functions of the voxel position: setGrid fills a channel from one, and
 * expectGrid checks a channel against another. BlendFixture owns two source frames, the buffers
 * that survive from one blend to the next, and the latest result. A test sets the resolution
 * first, then fills channels, then blends, because grids are sized by the resolution at the time
 * they are set.
 */
#pragma once

#include "cache/blend/blend_frames.h"
#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "kutils/numeric.h"
#include "tests/support/held_grid.h"
#include "tests/support/thread_pool.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>

using namespace GridChannels;
using CDRUtils::Vec3i;
using KUtils::Vector;

using Field = std::function<float(int x, int y, int z)>;

inline Field uniform(float value)
{
    return [=](int, int, int) { return value; };
}

inline void setGrid(CindraFrameData& frame, int channel, const Field& field, bool held = false)
{
    GridChannelProxy<float>& handle = frame.channels[channel];
    // A failed assertion returns from this function only, so the channel then stays unlisted in
    // channelFlags.
    ASSERT_TRUE(handle.allocate(frame.resolution));
    for (int64_t i = 0; i < cellCount(frame.resolution); ++i) {
        const Vec3i voxel = cellAt(frame.resolution, i);
        handle.denseValues()[i] = field(voxel.x, voxel.y, voxel.z);
    }
    // Comes after the fill, because the values are written through the dense handle that the held
    // copy replaces.
    if (held)
        handle = TestSupport::heldCopy(handle);
    frame.channelFlags |= bit(channel);
}

inline float valueAt(CindraFrameData& frame, int channel, const Vec3i& voxel)
{
    const GridChannelProxy<float>& handle = frame.getGridChannel(channel);
    // NAN stands for a channel without values. It fails every comparison by tolerance, so a
    // missing channel cannot pass for a match.
    return handle.valid ? handle.storage->read(cellIndex(frame.resolution, voxel)) : NAN;
}

/// Compares every voxel for which `expected` gives a number.
inline void expectGrid(CindraFrameData& frame, int channel, const Field& expected, float tolerance)
{
    for (int64_t i = 0; i < cellCount(frame.resolution); ++i) {
        const Vec3i v = cellAt(frame.resolution, i);
        if (const float wanted = expected(v.x, v.y, v.z); !std::isnan(wanted)) {
            ASSERT_NEAR(valueAt(frame, channel, v), wanted, tolerance)
                << "channel " << channel << " at " << v.x << ", " << v.y << ", " << v.z;
        }
    }
}

template <class T>
void setParticleChannel(CindraFramePartSys& system, int channel, const std::vector<T>& values)
{
    // The size is given in bytes, not in particles.
    ASSERT_TRUE(system.setChannelData(channel, values.data(), int64_t(values.size() * sizeof(T))));
    system.channelMask |= 1u << channel;
}

/// The reference lasts until the frame's next system is added.
inline CindraFramePartSys& addParticles(CindraFrameData& frame, const char* name, const std::vector<Vector>& positions,
                                        const std::vector<int64_t>& ids)
{
    frame.setParticleSystemsCount(frame.getAllParticleSystemsCount() + 1);
    CindraFramePartSys& system = frame.particleSystems.back();
    system.name = name;
    system.setCount(int(positions.size()));
    setParticleChannel(system, ParticleChannels::Position, positions);
    if (!ids.empty())
        setParticleChannel(system, ParticleChannels::Id, ids);
    return system;
}

template <class T>
std::vector<T> particleChannel(CindraFramePartSys& system, int channel)
{
    const T* values = static_cast<const T*>(system.getChannelData(channel, false));
    // A missing channel gives an empty vector, as a system without particles does.
    return values ? std::vector<T>(values, values + system.count) : std::vector<T>();
}

/// Two frames to fill, and their blend.
class BlendFixture : public testing::Test {
protected:
    BlendFixture() { setResolution({8, 5, 4}); }
    ~BlendFixture() override { releaseAndClear(blended); }

    void setResolution(const Vec3i& resolution)
    {
        for (CindraFrameData* frame : {&a, &b}) {
            frame->reset(false);
            frame->resolution = resolution;
            frame->gridTransform = KUtils::Transform::identity();
            // A stored velocity of 2 therefore means one voxel per frame.
            frame->velocityScale = 0.5f;
        }
    }

    /// Leaves the new frame in `blended`, or null after a failure.
    CacheLoadCode blend(float weight, GridBlend grid = GridBlend::Interpolate,
                        ParticleBlend particles = ParticleBlend::ById)
    {
        // The previous result goes first, so a reference into it must not be kept across calls.
        releaseAndClear(blended);
        std::unique_ptr<CindraFrameData> frame(new (std::nothrow) CindraFrameData);
        if (!frame)
            return CacheLoadCode::NoFrame;
        blendFrames(result, a, b, *frame, weight, {grid, particles}, buffers);
        // Other codes, such as MissingVelocity, still come with a usable frame. After BlendFailed
        // the unique_ptr discards it.
        if (result.code != CacheLoadCode::BlendFailed)
            blended = frame.release();
        return result.code;
    }

    // Declared first and so destroyed last, after the frames and buffers.
    std::optional<TestSupport::ScopedThreadPool> pool{std::in_place};
    CindraFrameData a;
    CindraFrameData b;
    CindraFrameData* blended = nullptr;
    CacheLoadResult result;
    BlendBuffers buffers;
};
