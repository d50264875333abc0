/*
 * Turns the conditions at a grid position into the weight of a birth there. `BirthWeights::load`
 * picks the curves that are switched on and whose channel is valid in the frame, and has to
 * succeed before `at` is called. `at` then samples each channel, looks its value up in the curve's
 * table and combines the results.
 */
#include "thinking_particles/operators/birth_weights.h"

#include "kutils/numeric.h"
#include "thinking_particles/operators/frame_access.h"

#include <algorithm>
#include <span>

using BirthParams::Combination;

bool CurveTable::load(const IParamBlock2& block, ParamID tableId, TimeValue time)
{
    auto& points = curve_.points;
    if (!points.setExactSize(block.Count(tableId)))
        return false;
    for (int index = 0; index < points.count(); ++index) {
        const Point3 point = block.GetPoint3(tableId, time, index);
        points[index] = {point.x, point.y};
    }

    // Entries of the former curve would otherwise be taken for the new one's. The values
    // themselves can stay, since an entry is not read until it is marked.
    known_.reset();
    if (!points.empty()) {
        // The points need not be sorted by x, so the ends are searched for.
        const auto [left, right] = std::ranges::minmax(points, {}, &CDRUtils::Bezier::Point::x);
        low_ = left.x;
        range_ = right.x - left.x;
    }
    return true;
}

float CurveTable::lookUp(float value)
{
    // The entries lie 1/1023 of the range apart, yet are found with 1024. Existing scenes depend on the slight skew.
    const float place = range_ > 0.0f ? (value - low_) * float(kSize) / range_ + 0.5f : 0.0f;
    // With points from 0 to 100, the value 50 gives place 512.5 and so entry 512, which holds the
    // curve at about 50.05. Values outside the points get the first or last entry.
    const int index = int(KUtils::clampSafe(place, 0.0f, float(kSize - 1)));
    if (!known_[index]) {
        known_[index] = true;
        entries_[index] = curve_.evaluate(low_ + float(index) * range_ * (1.0f / float(kSize - 1)));
    }
    return entries_[index];
}

bool BirthWeights::load(const IParamBlock2& block, CindraFrameData* frame, TimeValue time)
{
    frame_ = frame;
    combination_ = Combination(block.GetInt(BirthParams::Combine));
    channelCount_ = 0;
    for (const BirthParams::Curve& curve : BirthParams::kCurves) {
        if (!block.GetInt(curve.switchId) || !theFrameLoader->getChannel(frame, curve.channel).valid)
            continue;
        // Skipped curves leave no gap: the channels in use fill the front of the array, which is
        // the part `at` visits.
        Channel& used = channels_[channelCount_++];
        used.channel = curve.channel;
        if (!used.table.load(block, curve.tableId, time))
            return false;
    }
    return true;
}

float BirthWeights::at(const Point3& gridPosition)
{
    // Starts at the value that leaves the first share unchanged when adding or multiplying. With
    // no channel in use, the weight is therefore 1 for Multiply and 0 otherwise.
    float weight = combination_ == Combination::Multiply ? 1.0f : 0.0f;
    for (auto& [channel, table] : std::span(channels_).first(channelCount_)) {
        float value = 0.0f;
        theFrameLoader->sampleChannel(frame_, &gridPosition, channel, 1, &value);
        const float share = table.lookUp(value);
        if (combination_ == Combination::Add)
            weight += share;
        else if (combination_ == Combination::Multiply)
            weight *= share;
        else
            weight = std::max(weight, share);
    }
    return weight;
}
