#pragma once

#include "cache/frame_data.h"
#include "host/cachewriter/cache_writer.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <vector>

/// A test that reads files into one frame.
class LoadedFrameTest : public testing::Test {
protected:
    ImportResult loadBytes(std::string_view bytes, bool headerOnly = false, const char* mapping = nullptr)
    {
        TestSupport::writeFile(path, bytes);
        return frame.loadFile(path.c_str(), mapping, 0.0, true, headerOnly);
    }

    void load(const CacheWriter::Frame& source, const char* mapping = nullptr)
    {
        ASSERT_EQ(loadBytes(CacheWriter::encode(source), false, mapping), ImportResult::Ok);
    }

    /// Empty when the frame cannot supply the channel.
    std::vector<float> grid(int channel)
    {
        const float* values = frame.getGridChannelData(channel);
        return {values, values + (values ? cellCount(frame.resolution) : 0)};
    }

    TestSupport::TempDir folder;
    const std::string path = folder.file("fr\xC3\xA4me.OVR");
    CindraFrameData frame;
};

/// The values of a particle channel, whose element must be a T. Empty when the system cannot supply it.
template <class T>
std::vector<T> particleValues(CindraFramePartSys& system, int channel)
{
    std::vector<T> values;
    for (T value; system.getParticleChannel(std::ssize(values), channel, &value);)
        values.push_back(value);
    return values;
}
