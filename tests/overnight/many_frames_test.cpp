// A long sequence in one process, whose grid keeps changing size and whose cache files are not all sound.

#include "tests/overnight/night_scene.h"
#include "tests/overnight/process_usage.h"
#include "tests/support/heap.h"

namespace Overnight {
namespace {

using namespace TestSupport;

enum class Damage { None, Missing, Truncated, Empty, Scrambled };

struct CacheFile {
    int cells;
    Damage damage = Damage::None;
};

/// The sequence repeats this. It ends with two sound files, since a frame between two files needs both.
constexpr CacheFile kCycle[] = {{8},  {8, Damage::Missing},
                                {13}, {10, Damage::Truncated},
                                {6},  {12, Damage::Scrambled},
                                {16}, {8, Damage::Empty},
                                {9},  {11}};
constexpr int kCycleLength = std::size(kCycle);

class ManyFrames : public NightTest {
protected:
    void writeSequence(int count)
    {
        for (int number = 0; number <= count; ++number) {
            const auto [cells, damage] = kCycle[number % kCycleLength];
            std::string bytes = encodeFrame(cells, number);
            if (damage == Damage::Truncated || damage == Damage::Empty)
                bytes.resize(damage == Damage::Empty ? 0 : bytes.size() / 2);
            if (damage == Damage::Scrambled) // In another place in each cycle.
                bytes.replace(size_t(number) * 97 % (bytes.size() - 64), 64, 64, '\xA5');
            if (damage != Damage::Missing)
                writeFile(cachePath(number), bytes);
        }
    }
};

TEST_P(ManyFrames, LeaveNothingBehindAndDoNotDependOnEachOther)
{
    constexpr int kWarmUp = kCycleLength;
    constexpr int64_t kHeapSlack = 32 << 10; // Freed blocks that the C run-time keeps at hand count as used.
    // The pool grows by a thread when a pass begins before those of the last one are back.
    constexpr int kSpareThreads = 4, kBlocksPerThread = 2, kHandlesPerThread = 3;
    const int count = isLongForm() ? 200 : 2 * kCycleLength;
    const double offset = GetParam().frameOffset;
    writeSequence(count);

    std::vector<Outcome> fresh;
    for (int number = 0; number < count; ++number)
        fresh.push_back(renderFresh(number + offset));

    const LeakCheck leaks;
    Cli::Scene scene(nightScene());
    ProcessUsage early;
    int64_t earlyBlocks = 0;
    for (int number = 0; number < count; ++number) {
        if (number == kWarmUp) {
            early = ProcessUsage::now();
            earlyBlocks = Host::Heap::liveBlocks();
        }
        const Outcome outcome = renderAt(scene, number + offset);
        EXPECT_TRUE(matches(outcome, fresh[number])) << "frame " << number;

        const Damage damage = kCycle[number % kCycleLength].damage;
        if (offset == 0.0 && damage != Damage::Scrambled) {
            EXPECT_EQ(scene.simulator(0).objectBounds().isEmpty(), damage != Damage::None) << "frame " << number;
        }
        if (offset == 0.0 && damage == Damage::Truncated) {
            EXPECT_NE(outcome.log.find("file is damaged"), std::string::npos) << outcome.log;
        }
    }

    const ProcessUsage late = ProcessUsage::now();
    EXPECT_LE(Host::Heap::liveBlocks(), earlyBlocks + kSpareThreads * kBlocksPerThread);
    EXPECT_LE(late.heapBytes, early.heapBytes + kHeapSlack);
    EXPECT_LE(late.threads, early.threads + kSpareThreads);
    EXPECT_LE(late.handles, early.handles + kSpareThreads * kHandlesPerThread);
    report("frames %d to %d: blocks %d to %d, bytes %+d, threads %d to %d, handles %d to %d\n", kWarmUp, count,
           int(earlyBlocks), int(Host::Heap::liveBlocks()), int(late.heapBytes - early.heapBytes), early.threads,
           late.threads, early.handles, late.handles);
}

OVERNIGHT_TRIAL(ManyFrames);

} // namespace
} // namespace Overnight
