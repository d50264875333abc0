/*
 * Turns a frame's particle systems into byte strings of three shapes: a summary with channel masks
 * and one bounding box, a list in which each channel carries its own method and length, and a
 * record whose channels share one data block. In the record, recordSystem() fills that block while
 * it builds the descriptions, which point into it by word offsets.
 */
#include "host/cachewriter/particle_sections.h"

#include "cache/frame_data.h"
#include "cache/ovr/ovr_format.h"
#include "host/cachewriter/byte_string.h"
#include "host/cachewriter/streams.h"

namespace CacheWriter {
namespace {

void widenByPositions(KUtils::Box& bounds, const std::vector<uint32_t>& words)
{
    for (size_t i = 0; i < words.size(); i += 3)
        bounds += std::bit_cast<KUtils::Vector>(std::array{words[i], words[i + 1], words[i + 2]});
}

/// Appends the system's channels to the record's `data`, and returns its description.
std::string recordSystem(const ParticleSystem& system, ParticleCompression method, std::string& data)
{
    std::array<int32_t, Ovr::kChannelOffsetCount> offsets;
    offsets.fill(Ovr::kAbsentChannel);
    std::string subRecords =
        pack(Ovr::SubRecord::SystemValue, system.systemValue, Ovr::SubRecord::SystemData, system.systemData);

    for (const ParticleChannel& channel : system.channels) {
        if (channel.channel == ParticleChannels::Id) {
            // IDs stay out of the data block, so their offset is never set.
            subRecords += pack(Ovr::SubRecord::Ids) + withLength(encodeIds(channel.words));
        } else {
            // Taken before appending, so it marks the channel's first word: after ten stored
            // positions (30 words) the next channel starts 30 further on. at() throws for a
            // channel outside the table.
            offsets.at(channel.channel) = wordCount(data);
            data += padToWords(encodeParticleChannel(channel, method, system.coding));
        }
    }
    return withLength(system.name) + pack(system.count, offsets) + subRecords + pack(Ovr::SubRecord::End);
}

} // namespace

std::string particleDirectory(const Frame& frame)
{
    std::string bytes = pack(int32_t(frame.particleSystems.size()));
    KUtils::Box bounds = kEmptyParticleBounds;
    for (const ParticleSystem& system : frame.particleSystems) {
        uint32_t mask = 0;
        for (const ParticleChannel& channel : system.channels) {
            // Channels 0 and 3 give 9. The number must be below 32 for the shift to be defined.
            mask |= 1u << channel.channel;
            if (channel.channel == ParticleChannels::Position)
                widenByPositions(bounds, channel.words);
        }
        bytes += withLength(system.name) + pack(system.count, mask, system.systemValue);
    }
    return bytes + pack(bounds, int32_t(0));
}

std::string particleChunk(const Frame& frame)
{
    std::string bytes = pack(int32_t(frame.particleSystems.size()));
    for (const ParticleSystem& system : frame.particleSystems) {
        bytes += withLength(system.name);
        bytes += pack(system.systemValue, system.count, system.systemData, int32_t(system.channels.size()));
        for (const ParticleChannel& channel : system.channels) {
            bytes += pack(channel.channel, channel.method);
            // Zip would make a few bytes even out of no particles, so an empty system skips the
            // encoder.
            bytes += withLength(system.count > 0 ? encodeParticleChannel(channel, channel.method, system.coding) : "");
        }
    }
    return bytes;
}

std::string particleRecord(const Frame& frame)
{
    // The layout picks one method for all channels; their own are ignored.
    const ParticleCompression method = frame.particleLayout == ParticleLayout::FloatRecord
                                           ? ParticleCompression::Stored
                                           : ParticleCompression::SGPlanar;
    std::string data;
    std::string systems = pack(int32_t(frame.particleSystems.size()));
    // The length of data precedes it in the record, but is known only after this loop.
    for (const ParticleSystem& system : frame.particleSystems)
        systems += recordSystem(system, method, data);
    return pack(wordCount(data)) + data + systems;
}

} // namespace CacheWriter
