/*
 * Checks a tree over 300 random triangles against a linear search through 300 trees of one
 * triangle each: for 500 rays both must name the same nearest face, or none. The fixed seed
 * repeats the same scene in each run.
 */
#include "host/renderer/triangle_tree.h"

#include "max/conversions.h"

#include <gtest/gtest.h>

#include <random>

using Krender::TriangleTree;
using KUtils::Vector;

TEST(TriangleTree, FindsWhatATestOfEveryTriangleFinds)
{
    std::mt19937 random(3);
    const auto anywhere = [&] {
        std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
        return Vector{axis(random), axis(random), axis(random)};
    };

    Mesh soup;
    std::vector<TriangleTree> singles;
    for (int face = 0; face < 300; ++face) {
        Mesh single;
        const Vector center = anywhere() * 5.0f;
        for (int corner = 0; corner < 3; ++corner) {
            single.verts.Append(toPoint3(center + anywhere()));
            soup.verts.Append(single.verts[corner]);
        }
        single.faces.Append({{0, 1, 2}});
        soup.faces.Append({{3 * face, 3 * face + 1, 3 * face + 2}});
        singles.emplace_back(single);
    }

    const TriangleTree tree(soup);
    int hits = 0;
    for (int i = 0; i < 500; ++i) {
        // Every fifth ray runs exactly along an axis, where two components of the direction are
        // zero.
        KUtils::RaySpan ray{anywhere() * 5.0f, i % 5 == 0 ? Vector(0, -1, 0) : anywhere()};
        TriangleTree::Hit found;
        hits += tree.intersect(ray, found);

        int nearest = -1;
        for (size_t face = 0; face < singles.size(); ++face) {
            if (TriangleTree::Hit hit; singles[face].intersect(ray, hit)) {
                nearest = int(face);
                // Shortening the ray lets only nearer faces replace this one, so the whole tree
                // has to be asked before this loop.
                ray.end = hit.distance;
            }
        }
        ASSERT_EQ(found.face, nearest);
    }
    EXPECT_GT(hits, 100);
}
