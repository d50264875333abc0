/*
 * Represents a curve as one cubic per key, where key i covers the parameters from i to i + 1.
 * computeCoefficients() derives the cubics from the values and flags and must run after either
 * changes, since evaluate() reads only the stored result. inverse() searches evaluate() by
 * bisection. Records hold the coefficients too, so a curve that was read needs no recomputation.
 */
#include "thinking_particles/curves/spline.h"

#include "thinking_particles/curves/binary_file.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace CDRUtils {
namespace {

// Halving a range of 3, for four keys, 24 times leaves about 0.0000002, which is near the
// resolution of a float there.
constexpr int kBisectionSteps = 24;

/// How far outside the keys a saturated inverse lands: enough to tell "before" and "after" from "at".
constexpr float kJustOutside = 0.001f;

struct RecordHeader {
    std::int32_t count;
    std::uint32_t flags;
};

// The structs are written as they lie in memory, so their sizes are part of the file format.
static_assert(sizeof(RecordHeader) == 8 && sizeof(CdrSpline::Key) == 16);

bool isFinite(const CdrSpline::Key& key)
{
    return std::isfinite(key.a) && std::isfinite(key.b) && std::isfinite(key.c) && std::isfinite(key.v);
}

} // namespace

bool CdrSpline::setSize(int count)
{
    keys_.clear();
    return keys_.setSize(count);
}

float CdrSpline::tangent(int index) const
{
    const int n = count();
    if (n <= 1)
        return 1.0f;
    if (!flags.has(SplineFlag::Closed)) {
        if (index == 0)
            return value(1) - value(0);
        if (index == n - 1)
            return value(n - 1) - value(n - 2);
    }

    // The indices wrap round for a closed spline; adding n - 1 avoids a negative one. For the
    // values 0, 2, 3 the middle tangent is 1.5.
    const float previous = value((index + n - 1) % n);
    const float next = value((index + 1) % n);
    if (!flags.has(SplineFlag::Monotone))
        return (next - previous) * 0.5f;

    const float before = value(index) - previous;
    const float after = next - value(index);
    // At a peak, a dip or a flat side the tangent is 0, so the curve doesn't overshoot the key.
    // Otherwise the gentler side wins: 0, 2, 3 gives 1.
    if ((before > 0.0f) != (after > 0.0f))
        return 0.0f;
    return after > 0.0f ? std::min(before, after) : std::max(before, after);
}

void CdrSpline::computeCoefficients()
{
    const int n = count();
    // A single key is constant. The loop would look for a neighbour that an open spline doesn't
    // have.
    if (n == 1) {
        keys_[0] = Key{.v = value(0)};
        return;
    }

    for (int index = 0; index < n; ++index) {
        const int next = (index + 1) % n;
        // The last key of an open spline has no successor. It reuses its own tangent and the rise
        // before it, which makes a and b 0 and the last piece a straight line.
        const bool runsOut = next == 0 && !flags.has(SplineFlag::Closed);
        const float start = tangent(index);
        const float end = runsOut ? start : tangent(next);
        const float rise = runsOut ? value(index) - value(index - 1) : value(next) - value(index);

        Key& key = keys_[index];
        // The cubic meets both values and both tangents. A rise of 2 with tangents 2 and 1 gives a
        // = -1, b = 1, c = 2: at t = 1 the sum is 2 and the slope 3a + 2b + c is 1.
        key.a = end + start - 2.0f * rise;
        key.b = 3.0f * (rise - start) - (end - start);
        key.c = start;
    }
}

float CdrSpline::evaluate(float x) const
{
    if (count() == 0)
        return 0.0f;

    const float n = float(count());
    if (flags.has(SplineFlag::Closed)) {
        // fmod() keeps the sign, so with four keys -0.5 stays negative and is then moved to 3.5.
        x = std::fmod(x, n);
        if (x < 0.0f)
            x += n;
    } else if (flags.has(SplineFlag::ClampParameter)) {
        x = std::clamp(x, 0.0f, n - 1.0f);
    } else if (x < 0.0f) {
        return keys_[0].v + x * keys_[0].c;
    } else if (x >= n) {
        const auto [a, b, c, v] = keys_[count() - 1];
        // Continues straight from the end of the last piece, with its value and slope at t = 1.
        return (a + b + c + v) + (3.0f * a + 2.0f * b + c) * (x - n);
    }
    // NaN fails the comparisons above and must not reach the conversion to int, which is undefined
    // for it.
    if (std::isnan(x))
        return x;

    // Adding n to a tiny negative x can round to n itself; the limit then picks the last key with
    // t = 1.
    const int index = std::min(int(x), count() - 1);
    const auto [a, b, c, v] = keys_[index];
    const float t = x - float(index);
    return ((a * t + b) * t + c) * t + v;
}

float CdrSpline::inverse(float y) const
{
    if (count() == 0)
        return 0.0f;

    const float first = value(0);
    const float last = value(count() - 1);
    const float end = float(count() - 1);
    const bool rising = first <= last;
    const bool saturates = count() == 1 || flags.has(SplineFlag::SaturateInverse);
    // Values before the first key follow its tangent backwards: first value 0.2, tangent 0.5 and y
    // = 0.1 give -0.2.
    if (rising ? y < first : y > first)
        return saturates ? -kJustOutside : (y - first) / tangent(0);
    if (rising ? y > last : y < last)
        return saturates ? end + kJustOutside : (y - last) / tangent(count() - 1) + end;

    float low = 0.0f;
    float high = end;
    float middle = 0.0f;
    // Relies on values that run in one direction. When `y > found` agrees with `rising`, the
    // target lies after the middle, which also holds for falling curves.
    for (int step = 0; step < kBisectionSteps; ++step) {
        middle = (low + high) * 0.5f;
        const float found = evaluate(middle);
        if (found == y)
            break;
        ((y > found) == rising ? low : high) = middle;
    }
    return middle;
}

std::int32_t CdrSpline::recordBytes() const
{
    return std::int32_t(sizeof(RecordHeader) + sizeof(Key) * count());
}

int CdrSpline::write(std::FILE* file) const
{
    const bool written =
        writeRecord(file, RecordHeader{count(), flags.bits()}) &&
        std::all_of(keys_.begin(), keys_.end(), [&](const Key& key) { return writeRecord(file, key); });
    return written ? 0 : 1;
}

int CdrSpline::read(std::FILE* file)
{
    RecordHeader header;
    CdrArray<Key> keys;
    if (!readRecord(file, header) || !readRecords(file, header.count, keys) ||
        !std::all_of(keys.begin(), keys.end(), isFinite))
        return 1;

    // Replaced only after the whole record was read and found finite, so a failed read leaves the
    // spline as it was.
    keys_ = std::move(keys);
    flags = KUtils::Flags<SplineFlag>::fromBits(header.flags);
    return 0;
}

} // namespace CDRUtils
