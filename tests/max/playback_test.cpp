// Which cache frame a simulator's parameters choose, and what they do to it.

#include "cache/frame_data.h"
#include "tests/support/plugin_fixture.h"

namespace {

using MainPlugin::Simulator;
using namespace GridChannels;

struct Playback : TestSupport::PluginTest {
    /// One voxel of the frame that `simulator` shows at `frame`; -1 without a frame.
    static float shown(Simulator& simulator, int frame, int channel, int voxel = 0)
    {
        // loadFrame takes a time in ticks, hence the scaling. It has to run before currentFrame is
        // read, because it chooses the frame from the parameters as they stand now.
        simulator.loadFrame(frame * GetTicksPerFrame());
        CindraFrameData* data = simulator.frameLoader.currentFrame;
        return data ? data->getGridChannelData(channel)[voxel] : -1;
    }
};

TEST_F(Playback, TheParametersChooseTheFrame)
{
    // Each file holds its own number in all its cells, so the value read back names the file, and
    // a fraction shows a blend of two.
    for (int number = 0; number < 10; ++number) {
        CacheWriter::Frame frame({2, 2, 2});
        frame.addGrid(ChSmoke, [=](int, int, int) { return float(number); });
        CacheWriter::write(dir.file("count" + std::to_string(number) + ".ovr"), frame);
    }

    // At frame 6, a play_speed of 0.25 lands on 6 * 0.25 = 1.5, halfway between files 1 and 2. An
    // inplength of 4 leaves nothing to show unless loadnearest holds it at 4. In animmode 2 a
    // length of 5 wraps 6 round to 1, and the fade gives 0.75 * 6 + 0.25 * 1 = 4.75.
    const struct {
        Settings settings;
        float atFrameSix;
    } cases[] = {{{}, 6},
                 {{{"playat", 4}, {"inpoffset", 1}}, 3},
                 {{{"play_speed", 0.25}}, 1.5f},
                 {{{"inplength", 4}}, -1},
                 {{{"inplength", 4}, {"loadnearest", true}}, 4},
                 {{{"animmode", 1}, {"t2f", 8}}, 8},
                 {{{"animmode", 2}, {"inplength", 5}}, 1},
                 // One frame into a fade of three, frame 6 still has three quarters of the weight against frame 1.
                 {{{"animmode", 2}, {"inplength", 5}, {"loopjnt", 3}}, 4.75f}};
    for (const auto& [settings, atFrameSix] : cases) {
        Simulator& simulator = plugin.createSimulator("count", dir.file("count#.ovr"));
        set(simulator, settings);
        EXPECT_NEAR(shown(simulator, 6, ChSmoke), atFrameSix, 1e-3f);
    }
}

TEST_F(Playback, EachSmoothingSwitchSmoothsItsOwnChannelsUntilItIsTurnedOff)
{
    const std::map<std::string, std::vector<Enum>> groups = {{"enablesmoothtemp", {ChT}},
                                                             {"enablesmoothsmoke", {ChSmoke}},
                                                             {"enablesmoothuvw", {ChRed, ChGreen, ChBlue}},
                                                             {"enablesmoothfuel", {ChFuel}},
                                                             {"enablesmoothvel", {ChVelX, ChVelY, ChVelZ}}};
    CacheWriter::Frame impulse({9, 9, 9});
    for (const auto& group : groups)
        for (const Enum channel : group.second)
            impulse.addGrid(channel, [](int x, int y, int z) { return float(x == 4 && y == 4 && z == 4); });
    Simulator& simulator = addSimulator(impulse);

    // Index of voxel (4, 4, 4), the one set to 1: 4 + 4 * 9 + 4 * 81 = 364.
    constexpr int kMiddle = 9 * 9 * 9 / 2;
    // 20 / 64 is the middle weight of the row 1 6 15 20 15 6 1, applied once along each axis.
    constexpr float kBinomialPeak = 0.030518f; // (20 / 64)^3
    // One switch is on at a time, and channels outside its group must still read 1, so a switch
    // that stayed in force from the round before would show up here.
    for (const auto& on : groups) {
        set(simulator, {{on.first, true}});
        for (const auto& [name, channels] : groups) {
            for (const Enum channel : channels) {
                EXPECT_NEAR(shown(simulator, 0, channel, kMiddle), name == on.first ? kBinomialPeak : 1, 1e-3f)
                    << on.first << ", channel " << channel;
            }
        }
        set(simulator, {{on.first, false}});
    }
}

} // namespace
