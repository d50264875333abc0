/*
 * Keeps the keys in four parallel splines, one for the position and one for each colour channel,
 * with a key at the same index in all. setKey() only stores values, so rebuild() must follow
 * before the coefficients match them.
 */
#include "thinking_particles/curves/gradient_control.h"

#include <algorithm>

namespace CDRUtils {

GradientControl::Key GradientControl::getKey(int index) const
{
    if (index < 0 || index >= getPointCount())
        return {};
    return {positions_.value(index), {red_.value(index), green_.value(index), blue_.value(index)}};
}

void GradientControl::setKey(int index, const Key& key)
{
    if (index < 0 || index >= getPointCount())
        return;
    positions_.value(index) = key.position;
    red_.value(index) = key.color.r;
    green_.value(index) = key.color.g;
    blue_.value(index) = key.color.b;
}

void GradientControl::setKeyCount(int count)
{
    // If any spline can't be resized, emptying `positions_` makes the point count 0, and the index
    // checks then keep callers away from the other three.
    if (!std::ranges::all_of(splines(), [&](CdrSpline* spline) { return spline->setSize(count); }))
        positions_.setSize(0);
    clearSelection();
    if (hotPoint() >= getPointCount())
        setHotPoint(kNoPoint);
}

void GradientControl::rebuild()
{
    for (CdrSpline* spline : splines())
        spline->computeCoefficients();
    invalidate();
}

} // namespace CDRUtils
