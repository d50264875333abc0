// Reads arbitrary bytes as a curve file, then does to the curve what an editor would.
#include "thinking_particles/curves/axis_ticks.h"
#include "thinking_particles/curves/diagram_file.h"

#include <cstdlib>
#include <string>

namespace {

using namespace CDRUtils;

// An input for which fmemopen gives no stream, as some libraries do for an empty one, counts as
// refused.
bool read(std::string bytes, Diagram& diagram)
{
    std::FILE* const file = fmemopen(bytes.data(), bytes.size(), "rb");
    const bool accepted = file && readDiagram(file, diagram);
    if (file)
        std::fclose(file);
    return accepted;
}

std::string written(const Diagram& diagram)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* const file = open_memstream(&buffer, &size);
    writeDiagram(file, diagram);
    // The buffer and its size hold good only after the stream is flushed or closed, so this comes
    // before they are read. The buffer is then the caller's to free.
    std::fclose(file);
    const std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

// The results are dropped: the calls need only survive whatever curve a file that was accepted has
// left.
void edit(Diagram& diagram)
{
    diagram.holdYView();
    for (int pixel = 0; pixel < 4; ++pixel) {
        if (const auto tick = tickAt(diagram.view(Axis::X), pixel, 4); tick && tick->darkness() > 0)
            tick->label();
    }
    diagram.ySpline.evaluate(diagram.xSpline.inverse(0.4f));
    diagram.bezier.pointAtParameter(1.5f);
    diagram.bezier.movePoint(0, {0.1f, 0.2f});
    // A negative index means that no point was added, and there is nothing to remove.
    if (const int added = diagram.insert({0.5f, 0.5f}, true); added >= 0)
        diagram.remove(added);
    diagram.fitView();
    diagram.follow(Follow::CurveFollowsValues);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const bool spline : {false, true}) {
        Diagram diagram;
        diagram.setFlags(spline ? DiagramFlag::SplineMode : DiagramFlag{});
        diagram.bezier.constrained = !spline;
        diagram.clear();

        // The curve as bytes before the read. A refused file must leave exactly these, so a reader
        // may not store anything before it has accepted the whole.
        const std::string before = written(diagram);
        if (read({data, data + size}, diagram))
            edit(diagram);
        else if (written(diagram) != before)
            std::abort(); // A refused file has changed the curve.
    }
    return 0;
}
