/*
 * Runs the renderer on Windows with an OpenVDB file and checks that it fails with a line that says
 * why.
 */
#include "tests/support/paths.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

using namespace TestSupport;

namespace {

TEST(WindowsBuild, RefusesAnOpenVdbFileWithALineThatSaysSo)
{
    const TempDir dir;
    // A file of the real format begins with its 64-bit magic number.
    writeFile(dir.file("smoke.vdb"), std::string("\x20\x42\x44\x56\0\0\0\0", 8) + std::string(64, '\x01'));
    writeFile(dir.file("scene.toml"), "camera.position = [0, -100, 0]\n[[simulator]]\ncache = 'smoke.vdb'\n");
    // The file is given once directly and once through a scene. The message has to name the cache
    // in both cases, not the scene that mentions it.
    for (const char* input : {"smoke.vdb", "scene.toml"}) {
        const ProcessResult result =
            runProcess({(binDir() / "cindra-render").string(), dir.file(input), "-o", dir.file("out.png")});
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_THAT(result.err, testing::EndsWith("smoke.vdb: this build reads no OpenVDB files\n")) << input;
    }
}

} // namespace
