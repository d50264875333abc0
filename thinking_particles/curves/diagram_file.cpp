/*
 * Reads and writes curve files: a header with the point records, then the view, flags and reserved
 * numbers, then tagged chunks up to an end tag. Writing stops at the first failure. Reading builds
 * a separate diagram, checks it step by step, turns it into splines where needed and derives the
 * values from the curve, because the file holds only view positions. The caller's diagram is
 * replaced once all of that has succeeded. The read and write helpers must keep to the same order
 * of fields.
 */
#include "thinking_particles/curves/diagram_file.h"

#include "thinking_particles/curves/binary_file.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace CDRUtils {
namespace {

constexpr std::int32_t kMagic = 56320;

enum class Tag : std::int32_t { End = 0, Splines = 1 };

struct Header {
    std::int32_t magic;
    std::int32_t pointCount;
};

// The span comes before the origin here, while an AxisView is initialised with the origin first;
// readSettings and writeSettings swap them.
struct ViewRecord {
    Vec2f span;
    Vec2f origin;
};

// These structures are copied to the file as they are, so a new member would make existing files
// unreadable.
static_assert(sizeof(Bezier::Point) == 12 && sizeof(ViewRecord) == 16);

bool readPoints(std::FILE* file, CdrArray<Bezier::Point>& points)
{
    Header header;
    // The magic number is checked before the count is used, and readRecords checks the count
    // against the file's size. A position that is infinite or NaN rejects the file.
    return readRecord(file, header) && header.magic == kMagic && readRecords(file, header.pointCount, points) &&
           std::ranges::all_of(points, &Vec2f::isFinite, &Bezier::Point::position);
}

bool readSettings(std::FILE* file, Diagram& diagram)
{
    ViewRecord view;
    KUtils::Flags<DiagramFlag> flags;
    if (!readRecord(file, view) || !readRecord(file, flags) || !readRecord(file, diagram.reserved))
        return false;

    diagram.view(Axis::X) = {view.origin.x, view.span.x};
    diagram.view(Axis::Y) = {view.origin.y, view.span.y};
    // Must follow the two assignments above, which replace whole views, the logarithmic setting
    // included. The views are judged usable only after it is set again.
    diagram.setFlags(flags);
    return diagram.view(Axis::X).isUsable() && diagram.view(Axis::Y).isUsable() &&
           std::ranges::all_of(diagram.reserved, [](float value) { return std::isfinite(value); });
}

bool readChunks(std::FILE* file, Diagram& diagram, bool& hasSplines)
{
    // Only an end tag leads to success; a file that stops before it is treated as damaged.
    for (Tag tag; readRecord(file, tag);) {
        if (tag == Tag::End)
            return true;
        if (tag != Tag::Splines)
            continue; // An unknown tag has no length: the next tag follows at once.

        std::int32_t unusedLength;
        // The length is read only to get past it, as each spline reads its own data. The counts
        // must match because key i takes its x from one spline and its y from the other.
        if (!readRecord(file, unusedLength) || diagram.xSpline.read(file) != 0 || diagram.ySpline.read(file) != 0 ||
            diagram.xSpline.count() != diagram.ySpline.count())
            return false;
        hasSplines = true;
    }
    return false;
}

/// Turns to spline mode with keys from the point records: from the knots, unless the records are keys already.
bool makeSplinesFromPoints(Diagram& diagram)
{
    const int stride = diagram.isSpline() ? 1 : Bezier::kPointsPerKnot;
    const int keys = diagram.bezier.points.count() / stride;
    if (!diagram.xSpline.setSize(keys) || !diagram.ySpline.setSize(keys))
        return false;

    for (int key = 0; key < keys; ++key) {
        // Picks the middle of each group: with a stride of 3, keys 0, 1 and 2 come from points 1,
        // 4 and 7, the knots. With a stride of 1 the offset is 0 and every record is a key.
        const Bezier::Point& point = diagram.bezier.points[key * stride + stride / 2];
        diagram.xSpline.value(key) = point.x;
        diagram.ySpline.value(key) = point.y;
    }
    diagram.setFlags(diagram.flags() | DiagramFlag::SplineMode);
    diagram.prepareSplines();
    return true;
}

bool writePoints(std::FILE* file, const Diagram& diagram)
{
    bool written = writeRecord(file, Header{kMagic, diagram.count()});
    for (int index = 0; written && index < diagram.count(); ++index) {
        const auto [x, y] = diagram.position(index);
        // Spline keys are written as plain points too, which lets makeSplinesFromPoints rebuild
        // the splines of a file that has no spline chunk.
        written = writeRecord(file, diagram.isSpline() ? Bezier::Point{x, y} : diagram.bezier.points[index]);
    }
    return written;
}

bool writeSettings(std::FILE* file, const Diagram& diagram)
{
    const AxisView& x = diagram.view(Axis::X);
    const AxisView& y = diagram.view(Axis::Y);
    return writeRecord(file, ViewRecord{{x.span, y.span}, {x.origin, y.origin}}) &&
           writeRecord(file, diagram.flags()) && writeRecord(file, diagram.reserved);
}

bool writeSplines(std::FILE* file, const Diagram& diagram)
{
    // Covers both splines together, without the tag and the length itself.
    const std::int32_t length = diagram.xSpline.recordBytes() + diagram.ySpline.recordBytes();
    return writeRecord(file, Tag::Splines) && writeRecord(file, length) && diagram.xSpline.write(file) == 0 &&
           diagram.ySpline.write(file) == 0;
}

} // namespace

bool readDiagram(std::FILE* file, Diagram& diagram)
{
    Diagram loaded;
    bool hasSplines = false;
    if (!readPoints(file, loaded.bezier.points) || !readSettings(file, loaded) || !readChunks(file, loaded, hasSplines))
        return false;

    if (hasSplines)
        loaded.setFlags(loaded.flags() | DiagramFlag::SplineMode | DiagramFlag::HoldYView);
    else if (!loaded.isSpline() && loaded.bezier.points.count() % Bezier::kPointsPerKnot != 0)
        return false;
    else if ((loaded.isSpline() || diagram.isSpline()) && !makeSplinesFromPoints(loaded))
        return false;

    // Taken before the follow, which empties the diagram when memory runs out; the comparison
    // below then fails. The values are tested as well, since a finite position can give a value
    // too large for a float, most easily on a logarithmic axis.
    const int count = loaded.curveCount();
    loaded.follow(Follow::ValuesFollowCurve);
    if (loaded.count() != count || !std::ranges::all_of(loaded.values, &Vec2f::isFinite))
        return false;

    // This setting is not in the file. It belongs to the diagram being replaced and has to outlive
    // the move.
    loaded.bezier.constrained = diagram.bezier.constrained;
    diagram = std::move(loaded);
    return true;
}

bool writeDiagram(std::FILE* file, const Diagram& diagram)
{
    // The flush brings out errors of buffered writes while they can still be reported.
    return writePoints(file, diagram) && writeSettings(file, diagram) &&
           (!diagram.isSpline() || writeSplines(file, diagram)) && writeRecord(file, Tag::End) &&
           std::fflush(file) == 0;
}

} // namespace CDRUtils
