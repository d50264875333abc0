/*
 * Turns the particles of the system "Liquid" into grid channels: the level first, then colour and
 * viscosity. The cell lists are filled on the way to the level and read again by the other two, so
 * the level has to come first. Each step returns null on success or the name of what could not be
 * allocated, and the first such name stops the steps after it.
 */
#include "cache/blend/liquid_channels.h"

#include "cache/blend/particles_to_grid.h"
#include "cache/frame_data.h"

using namespace GridChannels;
using namespace ParticlesToGrid;

namespace {

float* allocateChannel(CindraFrameData& frame, int channel)
{
    return frame.channels[channel].allocate(frame.resolution) ? frame.channels[channel].denseValues() : nullptr;
}

const char* buildLevel(CindraFrameData& frame, const BasePrtHolder& particles, HalfGrid& cells)
{
    constexpr const char* kWorkingGrid = "blended frame's grid";
    if (!buildVoxelCellLists(particles, frame.resolution, cells))
        return kWorkingGrid;

    float* level = allocateChannel(frame, ChT);
    if (!level)
        return "GridChannels::ChT";
    return levelToGrid(particles, cells, frame.resolution, level) ? nullptr : kWorkingGrid;
}

const char* buildColor(CindraFrameData& frame, const BasePrtHolder& particles, const HalfGrid& cells)
{
    // Indexed together with ChRed + i, so the names have to keep the order of the colour channels.
    constexpr const char* kNames[] = {"GridChannels::ChRed", "GridChannels::ChGreen", "GridChannels::ChBlue"};
    std::array<float*, 3> color;
    for (int i = 0; i < 3; ++i) {
        color[i] = allocateChannel(frame, ChRed + i);
        if (!color[i])
            return kNames[i];
    }
    return colorToGrid(particles, cells, frame.resolution, color) ? nullptr : "RGB to grid buffers";
}

const char* buildViscosity(CindraFrameData& frame, const BasePrtHolder& particles, const HalfGrid& cells)
{
    float* viscosity = allocateChannel(frame, ChVisc);
    if (!viscosity)
        return "GridChannels::ChVisc";
    return viscosityToGrid(particles, cells, frame.resolution, viscosity) ? nullptr : "viscosity to grid buffers";
}

} // namespace

const char* buildLiquidChannels(CindraFrameData& frame, uint32_t wanted)
{
    CindraFramePartSys* liquid = frame.findParticleSystem("Liquid");
    // Having nothing to build counts as success: null is returned and no channel is allocated.
    if (!(wanted & bit(ChT)) || !liquid || liquid->getCount() < 1)
        return nullptr;

    BasePrtHolder particles{.count = liquid->getCount()};
    for (const int channel : {ParticleChannels::Position, ParticleChannels::Color, ParticleChannels::Viscosity})
        particles.channels[channel] = liquid->getChannelData(channel, true);

    HalfGrid cells;
    const char* shortage = buildLevel(frame, particles, cells);
    // Colour is made whole or not at all: a mask with only the red and green bits skips it. A
    // liquid whose colour pointer is null skips it too, without reporting a shortage.
    if (!shortage && (wanted & kColorMask) == kColorMask && particles.channels[ParticleChannels::Color])
        shortage = buildColor(frame, particles, cells);
    if (!shortage && (wanted & bit(ChVisc)) && particles.channels[ParticleChannels::Viscosity])
        shortage = buildViscosity(frame, particles, cells);
    return shortage;
}
