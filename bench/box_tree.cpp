#include "tests/support/box_tree.h"
#include "bench/harness.h"

#include <random>
#include <stdexcept>

using KUtils::Vector;

namespace {

constexpr int kLayers = 4; ///< The volumes that each ray crosses.
constexpr int kImageWidth = 500;
constexpr float kSpacing = 10.0f;

/// Seconds for an image's worth of parallel rays, row by row, through `side` x `side` columns of volumes.
double traceImage(int side)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    TestSupport::OwnedBoxTree tree;
    for (int i = 0; i < side * side * kLayers; ++i) {
        const Vector place = CDRUtils::cellAt({side, side, kLayers}, i).toVector() * kSpacing;
        const Vector offset = {jitter(random), jitter(random), jitter(random)};
        tree.add(tree.makeVolume({8, 8, 8}, KUtils::Transform::translation(place + offset)));
    }

    // The rays leave out the gaps between the columns.
    const int raysPerColumn = kImageWidth / side;
    const auto coordinateOf = [&](int pixel) {
        return float(pixel / raysPerColumn) * kSpacing + 2.0f +
               4.0f * float(pixel % raysPerColumn) / float(raysPerColumn);
    };
    const Vector direction = normalize(Vector(0.01f, -0.02f, 1.0f));

    return Bench::time([&] {
        for (int y = 0; y < kImageWidth; ++y) {
            for (int x = 0; x < kImageWidth; ++x) {
                int count = 0;
                tree.findIntersected(count, {coordinateOf(x), coordinateOf(y), -5.0f}, direction, 0.0f, 1000.0f, 0);
                if (count != kLayers)
                    throw std::logic_error("a ray missed a volume");
            }
        }
    });
}

Bench::Result scaling()
{
    return Bench::nanosecondsEach(traceImage(50), traceImage(5), kImageWidth * kImageWidth);
}

const Bench::Registration registered[] = {{"boxtree-scaling", scaling}};

} // namespace
