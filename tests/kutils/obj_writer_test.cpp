#include "kutils/file.h"
#include "kutils/obj_writer.h"
#include "tests/support/paths.h"

#include <gmock/gmock.h>

#include <clocale>
#include <sstream>
#include <vector>

using namespace KUtils;

namespace {

std::string textOfBox(const Box& box, bool withTextureCoordinates, bool withNormals)
{
    const TestSupport::TempDir folder;
    ObjWriter writer(withTextureCoordinates, withNormals);
    writer.addBox(box);
    EXPECT_TRUE(writer.write(FilePtr(fopenUtf8(folder.file("box.obj").c_str(), "wb")).get()));
    return TestSupport::readFile(folder.file("box.obj"));
}

TEST(ObjWriter, BoxFacesOutwardsAndEnclosesItsVolume)
{
    std::istringstream text(textOfBox({{1.0f, -2.0f, 3.0f}, {3.0f, 1.0f, 8.5f}}, false, false));
    std::vector<Vector> vertices(1);
    float volume = 0.0f;
    for (std::string word; text >> word;) {
        if (word == "v") {
            Vector& v = vertices.emplace_back();
            text >> v.x >> v.y >> v.z;
        } else if (int a, b, c, d; word == "f" && text >> a >> b >> c >> d) {
            const Vector fan = cross(vertices.at(b), vertices.at(c)) + cross(vertices.at(c), vertices.at(d));
            volume += dot(vertices.at(a), fan) / 6.0f;
        }
    }
    EXPECT_NEAR(volume, 2.0f * 3.0f * 5.5f, 1e-4f);
}

TEST(ObjWriter, CornersNameTheTablesThatAreWritten)
{
    using testing::AllOf, testing::HasSubstr;
    const Box box = {Vector(-0.5f), Vector(1.0f)};
    EXPECT_THAT(textOfBox(box, false, true),
                AllOf(testing::StartsWith("# Vertices\nv -0.500000 -0.500000 -0.500000\n"),
                      HasSubstr("# Normals\nvn 0.000000 "), HasSubstr("# Faces\n# Quad Faces\nf 1//1 2//2 ")));
    EXPECT_THAT(textOfBox(box, true, true), AllOf(HasSubstr("# UVs\nvt "), testing::EndsWith(" 24/24/24\n")));
}

TEST(ObjWriter, WritesADecimalPointWhateverTheLocale)
{
    if (!std::setlocale(LC_NUMERIC, "German") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string text = textOfBox({Vector(0.25f), Vector(1.5f)}, false, false);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_THAT(text, testing::HasSubstr("v 0.250000 0.250000 0.250000\n"));
}

} // namespace
