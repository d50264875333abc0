/*
 * Decides how a node of the tree is cut in two and which items go to each side. A survey gives the
 * bounds and the mean of the centres, `choose` counts the items on both sides of candidate cuts
 * through that mean, and `distribute` repeats the same side tests to fill the lists. The counts
 * give the lengths of those lists, so both calls need the same items and the same survey. Points
 * go another way: `choosePointAxis` picks an axis from their bounds, and `partition` reorders them
 * in place, so that a point ends up on one side only.
 */
#include "cdrutils/kd_tree_split.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace CDRUtils::KDSplit {

using KUtils::Box;
using KUtils::Transform;
using KUtils::Vector;

namespace {

constexpr size_t kMaxLeafBoxes = 15;
// A leaf of this size fits into one batch of the nearest-item query, which holds 32. Coincident
// points are not split and can make a larger leaf.
constexpr int kMaxLeafPoints = 31;

Box boxOf(const Vector& point)
{
    return {point, point};
}

const Box& boxOf(const Box& box)
{
    return box;
}

// Takes the three vectors of the matrix as half edges of a slanted box. The sum of their absolute
// components is half the size of the upright box around it: (1, 1, 0), (-1, 1, 0) and (0, 0, 1)
// give (2, 2, 1).
Box boxOf(const Transform& item)
{
    const Vector half = absPerAxis(item.m[0]) + absPerAxis(item.m[1]) + absPerAxis(item.m[2]);
    return {item.offset - half, item.offset + half};
}

Vector centerOf(const Vector& point)
{
    return point;
}

Vector centerOf(const Box& box)
{
    return box.center();
}

Vector centerOf(const Transform& item)
{
    return item.offset;
}

/// `itemAt(i)` gives the geometry of item i of `count`.
template <bool kFiniteOnly = false, class ItemAt>
Survey surveyItems(size_t count, ItemAt itemAt)
{
    Box bounds = Box::empty();
    double x = 0.0, y = 0.0, z = 0.0;
    size_t summed = 0;
    for (size_t i = 0; i < count; ++i) {
        // The bounds take in every item on the second pass too; only the mean leaves out centres
        // that are not finite.
        bounds += boxOf(itemAt(i));
        const Vector center = centerOf(itemAt(i));
        if (kFiniteOnly && !center.isFinite())
            continue;
        x += center.x;
        y += center.y;
        z += center.z;
        ++summed;
    }
    // One particle that blew up in the simulation must not keep all the others in a single leaf.
    if (!kFiniteOnly && !std::isfinite(x + y + z))
        return surveyItems<true>(count, itemAt);
    // Without a single usable centre the mean becomes the origin instead of a division by zero.
    const double divisor = double(std::max<size_t>(summed, 1));
    return {bounds, {x / divisor, y / divisor, z / divisor}};
}

template <class Item>
Survey surveyList(ItemList<Item> items)
{
    return surveyItems(items.numbers.size(), [&](size_t i) { return items.geometry[items.numbers[i]]; });
}

/// The stretch that an item covers across a split. With a NaN it lies on both sides, so that no item gets lost.
struct Reach {
    float low, high;

    // An item that ends exactly on the split counts on both sides, one that begins there only on
    // the right: at 2, [1, 2] straddles and [2, 3] does not.
    bool isLeftOf(double split) const { return !(low >= split); }
    bool isRightOf(double split) const { return !(high < split); }
};

Reach reachOnAxis(const Box& box, int axis)
{
    return {box.pmin[axis], box.pmax[axis]};
}

/// Measured from the mean.
Reach reachAcrossPlane(const Transform& item, const Survey& survey, const Vector& normal)
{
    // The mean is subtracted in double and only the difference is narrowed, which keeps small
    // distances exact far from the origin.
    const float distance =
        float(normal.x * (item.offset.x - survey.mean[0]) + normal.y * (item.offset.y - survey.mean[1]) +
              normal.z * (item.offset.z - survey.mean[2]));
    // Half the length of the slanted box's shadow on the normal.
    const float half =
        std::abs(dot(normal, item.m[0])) + std::abs(dot(normal, item.m[1])) + std::abs(dot(normal, item.m[2]));
    return {distance - half, distance + half};
}

/// The first of the longest.
const Vector& longest(std::span<const Vector, 3> vectors)
{
    return *std::ranges::max_element(vectors, {}, &Vector::lengthSqr);
}

/// Finds the prevailing direction of vectors whose signs mean nothing: they are summed once for each axis, turned so
/// as to agree on that axis, and the longest sum wins.
class PrevailingDirection {
public:
    void add(const Vector& v)
    {
        // For (1, 0, 0) and (-1, 0.1, 0) a plain sum would nearly cancel to (0, 0.1, 0). Turned to
        // agree on x, they add up to (2, -0.1, 0).
        for (int axis = 0; axis < 3; ++axis)
            sums_[axis] += v[axis] > 0.0f ? v : -v;
    }

    Vector result() const { return longest(sums_); }

private:
    Vector sums_[3] = {};
};

/// A plane that cuts across the spread of the items, and along their motion so that few of them straddle it.
Vector planeNormal(ItemList<Transform> items, const Survey& survey)
{
    const Vector mean = survey.meanPoint();
    PrevailingDirection motions, offsets;
    for (const int32_t number : items.numbers) {
        motions.add(longest(items.geometry[number].m.axes));
        offsets.add(items.geometry[number].offset - mean);
    }
    const Vector motion = motions.result();
    // A unit vector at right angles to the motion, or zero without motion. Weighted by the length
    // of the summed motion, it tilts the normal further from the spread the more the items are
    // stretched.
    const Vector acrossMotion = normalizeOrZero(cross(leastAlignedAxis(motion), motion));
    // A zero normal puts every finite item on the right, and `best` then refuses the plane.
    return normalizeOrZero(offsets.result() + acrossMotion * motion.length());
}

Split planeSplit(ItemList<Transform> items, const Survey& survey)
{
    Split split = {.axis = kPlane, .normal = planeNormal(items, survey)};
    Reach all = {0.0f, 0.0f};
    for (const int32_t number : items.numbers) {
        const Reach reach = reachAcrossPlane(items.geometry[number], survey, split.normal);
        split.counts[0] += reach.isLeftOf(0.0);
        split.counts[1] += reach.isRightOf(0.0);
        // The old value must stay the first argument: std::min and std::max return it when the new
        // one is NaN, so a broken item leaves the extent intact.
        all = {std::min(all.low, reach.low), std::max(all.high, reach.high)};
    }
    split.extent = all.high - all.low;
    return split;
}

template <class Item>
std::array<Split, 3> axisSplits(ItemList<Item> items, const Survey& survey, const Vector& extent)
{
    // The extents are those of the cell, whereas `planeSplit` measures the stretch of the items
    // themselves.
    std::array<Split, 3> splits = {
        {{.axis = 0, .extent = extent.x}, {.axis = 1, .extent = extent.y}, {.axis = 2, .extent = extent.z}}};
    for (const int32_t number : items.numbers) {
        const Box box = boxOf(items.geometry[number]);
        for (int axis = 0; axis < 3; ++axis) {
            splits[axis].counts[0] += reachOnAxis(box, axis).isLeftOf(survey.mean[axis]);
            splits[axis].counts[1] += reachOnAxis(box, axis).isRightOf(survey.mean[axis]);
        }
    }
    return splits;
}

int largerSide(const Split& split)
{
    return std::max(split.counts[0], split.counts[1]);
}

/// Of the splits that shrink both sides by enough to pay for their straddlers, the first with the fewest items per
/// unit of length.
std::optional<Split> best(std::span<const Split> candidates, int64_t itemCount)
{
    std::optional<Split> chosen;
    for (const Split& split : candidates) {
        const int64_t straddlers = int64_t(split.counts[0]) + split.counts[1] - itemCount;
        // The larger side must lose at least three items, and more when many straddle, so each
        // child is smaller than its parent. Of 100 items, counts of 60 and 56 mean 16 straddlers
        // and a limit of 96, which passes; 95 and 85 mean 80 straddlers and a limit of 88, which
        // fails.
        if (largerSide(split) >= itemCount - straddlers / 8 - 2)
            continue;
        // Compares items per length multiplied out, so that an extent of zero divides nothing. 40
        // items over 2 beat 30 over 1, as 40 * 1 < 30 * 2. On a tie the earlier candidate stays.
        if (!chosen || float(largerSide(split)) * chosen->extent < float(largerSide(*chosen)) * split.extent)
            chosen = split;
    }
    return chosen;
}

// Writes without checking for room. The tests must match those that filled `Split::counts`, or the
// lists overrun or keep unset entries.
template <class Item, class ReachOf>
void distributeBy(ItemList<Item> items, double position, ReachOf reachOf, int32_t* left, int32_t* right)
{
    for (const int32_t number : items.numbers) {
        const Reach reach = reachOf(items.geometry[number]);
        if (reach.isLeftOf(position))
            *left++ = number;
        if (reach.isRightOf(position))
            *right++ = number;
    }
}

template <class Item>
void distributeOnAxis(ItemList<Item> items, const Survey& survey, int axis, int32_t* left, int32_t* right)
{
    const auto reachOf = [axis](const Item& item) { return reachOnAxis(boxOf(item), axis); };
    distributeBy(items, survey.mean[axis], reachOf, left, right);
}

} // namespace

Survey survey(ItemList<Box> items)
{
    return surveyList(items);
}

Survey survey(ItemList<Transform> items)
{
    return surveyList(items);
}

Survey survey(std::span<const Vector> points)
{
    return surveyItems(points.size(), [&](size_t i) { return points[i]; });
}

std::optional<Split> choose(ItemList<Box> items, const Survey& survey, const Vector& extent)
{
    if (items.numbers.size() <= kMaxLeafBoxes)
        return std::nullopt;
    return best(axisSplits(items, survey, extent), std::ssize(items.numbers));
}

std::optional<Split> choose(ItemList<Transform> items, const Survey& survey, const Vector& extent)
{
    if (items.numbers.size() <= kMaxLeafBoxes)
        return std::nullopt;
    const auto [x, y, z] = axisSplits(items, survey, extent);
    // The plane stands first and so wins a tie against the axes.
    return best(std::array{planeSplit(items, survey), x, y, z}, std::ssize(items.numbers));
}

void distribute(ItemList<Box> items, const Survey& survey, const Split& split, int32_t* left, int32_t* right)
{
    distributeOnAxis(items, survey, split.axis, left, right);
}

void distribute(ItemList<Transform> items, const Survey& survey, const Split& split, int32_t* left, int32_t* right)
{
    if (split.axis != kPlane)
        return distributeOnAxis(items, survey, split.axis, left, right);
    const auto reachOf = [&](const Transform& item) { return reachAcrossPlane(item, survey, split.normal); };
    // The reach is already measured from the mean, so the plane lies at 0, as in `planeSplit`.
    distributeBy(items, 0.0, reachOf, left, right);
}

std::optional<int> choosePointAxis(int count, const Box& bounds)
{
    constexpr float kLeastRelativeExtentSqr = 1e-10f;
    const Vector extent = absPerAxis(bounds.size());
    // The threshold grows with the distance from the origin, as the spacing of floats does: near
    // the origin points within about 0.00001 count as coincident, near (1000, 0, 0) those within
    // about 0.01.
    const bool coincident = (bounds.pmin.lengthSqr() + 1.0f) * kLeastRelativeExtentSqr > extent.lengthSqr();
    if (count <= kMaxLeafPoints || coincident)
        return std::nullopt;
    // Equal extents go to the lower axis.
    const int longer = extent.y > extent.x ? 1 : 0;
    return extent.z > extent[longer] ? 2 : longer;
}

// Works inwards from both ends and does not keep the order within a side. With a mean of 3.75, 5 1
// 7 2 becomes 2 1 7 5 after one swap, and the result is 2. A NaN coordinate is not below the mean
// and goes to the back.
int partition(std::span<Vector> points, int32_t* numbers, int axis, double mean)
{
    const float Vector::*const coordinate = std::array{&Vector::x, &Vector::y, &Vector::z}[axis];
    const auto isBelow = [&](size_t i) { return points[i].*coordinate < mean; };

    size_t front = 0;
    size_t back = points.size();
    for (;;) {
        while (front < back && isBelow(front))
            ++front;
        while (front < back && !isBelow(back - 1))
            --back;
        if (front == back)
            return int(front);
        // Here `front` belongs to the back and `back - 1` to the front, so they are two different
        // points, and the indices cannot pass each other.
        --back;
        std::swap(points[front], points[back]);
        std::swap(numbers[front], numbers[back]);
        ++front;
    }
}

} // namespace CDRUtils::KDSplit
