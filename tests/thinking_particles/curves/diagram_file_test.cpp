/*
 * Reading and writing of curve diagrams is checked against a real file in a temporary folder.
 * load() puts bytes at the path and reads them into the fixture's diagram; saved() writes that
 * diagram to the same path and returns the bytes. The diagram keeps its state between calls, so a
 * test can see what a refused file left behind.
 */
#include "tests/support/heap.h"
#include "tests/support/paths.h"
#include "tests/thinking_particles/curves/dgm_bytes.h"
#include "thinking_particles/curves/diagram_file.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace CDRUtils;
using namespace TestSupport;

class DiagramFile : public testing::Test {
protected:
    template <class Use>
    bool withFile(const char* mode, Use use)
    {
        std::FILE* const file = std::fopen(path.c_str(), mode);
        const bool result = use(file, diagram);
        std::fclose(file);
        return result;
    }

    bool load(const std::string& bytes)
    {
        writeFile(path, bytes);
        return withFile("rb", readDiagram);
    }

    // withFile() has closed the file, and so flushed it, before readFile() opens it again.
    std::string saved() { return withFile("wb", writeDiagram) ? readFile(path) : "not written"; }
    std::vector<Vec2f> values() const { return {diagram.values.begin(), diagram.values.end()}; }

    TempDir folder;
    // Initialized from folder, which must therefore be declared first.
    const std::string path = folder.file("curve.dgm");
    Diagram diagram;
};

std::string patched(std::string bytes, size_t offset, const std::string& patch)
{
    return bytes.replace(offset, patch.size(), patch);
}

TEST_F(DiagramFile, HandBuiltFilesLoadAndSaveIdentically)
{
    ASSERT_TRUE(load(bezierDgm()));
    EXPECT_EQ(values().at(4), (Vec2f{25, 2}));
    EXPECT_FALSE(diagram.bezier.points[4].isSmooth());
    EXPECT_EQ(saved(), bezierDgm());
    EXPECT_EQ(saved().size(), 46u + 12 * 6);

    ASSERT_TRUE(load(splineDgm()));
    EXPECT_TRUE(diagram.isSpline());
    EXPECT_EQ(values(), (std::vector<Vec2f>{{15, 0}, {25, 1}}));
    EXPECT_EQ(saved(), splineDgm());
}

TEST_F(DiagramFile, ASplineDiagramTakesTheKnotsOfABezierFileAndSkipsUnknownTags)
{
    diagram.setFlags(DiagramFlag::SplineMode);
    // The unknown tag goes in before the last 4 bytes. The spline mode set above must survive a
    // file of Bezier points, of which points 1 and 4 become the two knots.
    ASSERT_TRUE(load(bezierDgm().insert(bezierDgm().size() - 4, bytesOf(77, -5))));
    EXPECT_TRUE(diagram.isSpline());
    EXPECT_EQ(values(), (std::vector<Vec2f>{{15, 0}, {25, 2}}));
    EXPECT_FLOAT_EQ(diagram.ySpline.evaluate(0.5f), 0.5f);
}

TEST_F(DiagramFile, DamagedFilesAreRefusedAndChangeNothing)
{
    constexpr size_t kSpan = 8 + 6 * 12;
    constexpr size_t kXSpline = 8 + 2 * 12 + 34 + 8;
    // Where a count is lowered, the matching bytes are erased too, so the length still fits and
    // only the rule under test can refuse the file.
    std::vector<std::string> damaged = {
        patched(bezierDgm(), 0, bytesOf(56321)),
        patched(bezierDgm(), 4, bytesOf(-3)),
        patched(bezierDgm(), 4, bytesOf(0x7FFFFFFE)),
        patched(bezierDgm(), 4, bytesOf(5)).erase(8, 12), // No multiple of 3.
        patched(bezierDgm(), 8, bytesOf(NAN)),
        patched(bezierDgm(), 8, bytesOf(3e38f)), // Finite, but its value is not.
        patched(bezierDgm(), kSpan, bytesOf(0.0f)),
        patched(bezierDgm(), kSpan + 8, bytesOf(INFINITY)),
        patched(splineDgm(), kXSpline, bytesOf(1 << 30)),
        patched(splineDgm(), kXSpline, bytesOf(1)).erase(kXSpline + 8, 16), // Fewer x keys than y keys.
        patched(splineDgm(), kXSpline + 8, bytesOf(NAN)),
    };
    for (const std::string& whole : {bezierDgm(), splineDgm()}) {
        // Adds each proper prefix, from the empty file to one that lacks its last byte.
        for (size_t length = 0; length < whole.size(); ++length)
            damaged.push_back(whole.substr(0, length));
    }

    // Its first float is set to 0 to tell it from the damaged copies of bezierDgm(); a load that
    // changed the diagram before failing would show in the final comparison.
    const std::string original = patched(bezierDgm(), 8, bytesOf(0.0f));
    ASSERT_TRUE(load(original));
    // Counts such as 0x7FFFFFFE must be refused before a block of that size is requested.
    const LimitAllocationSize noHugeBlocks(1 << 20);
    for (size_t index = 0; index < damaged.size(); ++index)
        EXPECT_FALSE(load(damaged[index])) << index;
    EXPECT_EQ(saved(), original);
}

TEST_F(DiagramFile, LackOfMemoryAndFailedWritesAreReported)
{
    forEachFailingAllocation([&](const FailAllocation& failure) {
        const bool loaded = load(splineDgm());
        EXPECT_EQ(loaded, !failure.happened());
        // Each round starts from an empty diagram, not from what the last one loaded.
        diagram = {};
    });
    // A stream opened for reading accepts no writes.
    EXPECT_FALSE(withFile("rb", writeDiagram));
}

} // namespace
