#pragma once

#include "maxsdk/point3.h"
#include "thinking_particles/curves/bezier.h"
#include "thinking_particles/operators/birth_params.h"

#include <array>
#include <bitset>

class CindraFrameData;

/// One curve as a lookup table over the x range of its points. An entry is worked out when it is first needed, so a
/// scan of the grid evaluates the curve at most `kSize` times, and the test of a single particle just once.
class CurveTable {
public:
    /// False when memory runs out.
    bool load(const IParamBlock2& block, ParamID tableId, TimeValue time);
    float lookUp(float value);

private:
    static constexpr int kSize = 1024;

    CDRUtils::Bezier curve_;
    float low_ = 0.0f;
    float range_ = 0.0f;
    std::bitset<kSize> known_;
    std::array<float, kSize> entries_;
};

/// The weight of a birth at each place of one frame: the curves that are switched on, combined.
class BirthWeights {
public:
    /// Decompresses the channels in use. False when memory runs out.
    bool load(const IParamBlock2& block, CindraFrameData* frame, TimeValue time);
    float at(const Point3& gridPosition);

private:
    struct Channel {
        GridChannels::Enum channel;
        CurveTable table;
    };

    CindraFrameData* frame_ = nullptr;
    BirthParams::Combination combination_ = BirthParams::Combination::Add;
    int channelCount_ = 0;
    std::array<Channel, BirthParams::kCurves.size()> channels_;
};
