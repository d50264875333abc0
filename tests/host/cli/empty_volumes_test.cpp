#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "tests/support/scene_fixture.h"

#include <gmock/gmock.h>

using namespace TestSupport;

namespace {

using EmptyVolumes = SceneTest;

/// The cache channels that hold decoded values in any loaded frame.
std::set<int> decodedChannels()
{
    std::set<int> decoded;
    for (CindraFrameData* frame : *getFrameDataArray())
        for (int channel = 0; channel < GridChannels::kCount; ++channel)
            if (frame->rawChannels[size_t(channel)].valid)
                decoded.insert(channel);
    return decoded;
}

/// Renders frame 0, first looking for empty volumes as the program does when `checked`. The lines it gave go to
/// `warnings`.
std::set<int> decodedAfterRender(Cli::SceneFile file, bool checked, std::vector<std::string>& warnings)
{
    Cli::Scene scene(std::move(file));
    scene.seek(0);
    if (checked)
        warnings = scene.emptyVolumes();
    EXPECT_EQ(renderFrame(scene).status, Krender::RenderStatus::Finished);
    return decodedChannels();
}

TEST_F(EmptyVolumes, DecodeNoChannelThatTheRenderLeavesAlone)
{
    // Smoke, temperature and velocity, with their ranges and without, so that only decoding would tell.
    CacheWriter::Frame unranged = makePuff();
    unranged.writeRanges = false;
    writeCache("puff_0000.ovr", makePuff());
    writeCache("unranged_0000.ovr", unranged);
    const struct {
        const char* params;
        bool warns;
    } cases[] = {
        {"earg = 0", false},
        {"earg = 1", false},
        {"targ = 10, earg = 0", true},               // Fuel, which the cache lacks: the warning says what it holds.
        {"rendMode = 3, targ = 1, darg = 1", false}, // A surface reads none of them.
    };
    for (const char* cache : {"puff", "unranged"}) {
        for (const auto& [params, warns] : cases) {
            const std::string toml =
                kStage + "[[simulator]]\ncache = '" + cache + "_####.ovr'\nparams = { " + params + " }\n";
            std::vector<std::string> warnings, none;
            const std::set<int> byRender = decodedAfterRender(sceneFile(toml), false, none);
            EXPECT_EQ(decodedAfterRender(sceneFile(toml), true, warnings), byRender) << cache << ": " << params;
            EXPECT_EQ(warnings.size(), warns ? 1u : 0u) << cache << ": " << params;
            if (warns) {
                EXPECT_THAT(warnings.front(), testing::HasSubstr("velocity (vector)")) << cache;
            }
        }
    }
}

} // namespace
