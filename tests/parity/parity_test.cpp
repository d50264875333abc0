// The Windows libraries under Wine against the Linux ones.

#include "tests/support/exr.h"
#include "tests/support/process.h"

using namespace TestSupport;

namespace {

// Expects the two builds side by side: from build/linux/bin this leads to build/windows/bin.
std::string windowsFile(const char* name)
{
    return binDir().parent_path().parent_path() / "windows" / "bin" / name;
}

using Parity = SceneTest;

TEST_F(Parity, BothBuildsRenderTheSamePictures)
{
    // Two different puffs, because the render at frame 0.5 falls between these files.
    writeCache("puff_0000.ovr", makePuff(24));
    writeCache("puff_0001.ovr", makePuff(24, 1.0f));
    CacheWriter::Frame spray({1, 1, 1});
    std::vector<KUtils::Vector> spiral;
    // 200 particles on a spiral of radius 9, which climbs from 0 to about 15.9 in some nine and a
    // half turns.
    for (int i = 0; i < 200; ++i)
        spiral.emplace_back(9.0f * std::cos(0.3f * float(i)), 9.0f * std::sin(0.3f * float(i)), 0.08f * float(i));
    spray.addParticles("Spray", spiral);
    writeCache("spray.ovr", spray);
    // `canonical` throws when the script does not exist, so the test fails here and not at the
    // first render.
    const std::string wine = std::filesystem::canonical(binDir().parent_path() / "scripts" / "wine");

    // Each text is appended right after the simulator's cache line. One that begins with "params"
    // therefore sets up the fire, while one that begins with [[particles]] leaves the fire at its
    // defaults and adds shaders.
    for (const char* objects : {
             "params = { rendMode = 0 }",
             "params = { rendMode = 1, sampler = 2, lightcache = false }",
             "params = { rendMode = 2, sarg = 1, hhfactor = 20 }",
             "params = { rendMode = 3 }",
             "params = { displacement = true, displ2 = 'lumps', displmul = 2, sarg = 1, surflevel = 800 }\n"
             "[[texture]]\nname = 'lumps'\nspace = 'world'\nsize = 3",
             "params = { al_enable = true, selfshadow = 1, gridreduct = 1000, subdivs = 2 }",
             "params = { al_enable = true, selfshadow = 2, gridreduct = 100, subdivs = 0, rendMode = 1 }",
             "[[particles]]\ncache = 'spray.ovr'\nparams = { mode = 1, cntmul = 2.5, pvar = 0.5, optimize = true }",
             "[[particles]]\ncache = 'spray.ovr'\nparams = { mode = 3, cntmul = 4, szvar = 1, geommode = true }\n"
             "[[particles]]\ncache = 'spray.ovr'\nparams = { mode = 4, fogres = 0.7 }",
         }) {
        writeFile(dir.file("scene.toml"), kStage + "[[simulator]]\nname = 'puff'\ncache = 'puff_####.ovr'\n" + objects);
        // Both builds get the same scene file and arguments; only the program and the output file
        // differ.
        const auto renderWith = [&](std::vector<std::string> command, const char* output) {
            command.insert(command.end(), {dir.file("scene.toml"), "--frame", "0.5", "-o", dir.file(output)});
            const ProcessResult result = runProcess(command);
            EXPECT_EQ(result.status, 0) << result.err;
            return readExr(dir.file(output));
        };
        const Picture native = renderWith({binDir() / "cindra-render"}, "linux.exr");
        const Picture windows = renderWith({wine, windowsFile("cindra-render.exe")}, "windows.exr");
        // Two empty pictures would agree as well, so the native one has to show something.
        EXPECT_GT(native.mean().alpha, 0.1f) << objects;
        // Allows for different rounding in the two builds' arithmetic.
        EXPECT_LT(largestDifference(native, windows), 1e-3f) << objects;
    }
}

} // namespace
