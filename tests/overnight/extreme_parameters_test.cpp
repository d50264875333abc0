// Every number of every parameter block takes values that no dialog would allow, but a script or an old scene can hold.

#include "host/mainplugin/particle_shader.h"
#include "max/global_settings.h"
#include "max/main_plugin/global_render_settings.h"
#include "maxsdk/core.h"
#include "tests/overnight/night_scene.h"
#include "tests/support/heap.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <future>
#include <thread>

namespace Overnight {
namespace {

using namespace TestSupport;
using Clock = std::chrono::steady_clock;

/// How many times as slowly this build renders as an optimised one; CINDRA_SLOW_BUILD says so for a sanitizer's.
int slowdown()
{
    const char* factor = std::getenv("CINDRA_SLOW_BUILD");
    return factor ? std::max(1, std::atoi(factor)) : 1;
}

/// Ends the process when its scope lasts longer than any machine could need, and says which case hangs. The slowest
/// render that the parameters allow, at the most fire-light subdivisions, takes half a minute in an optimised build.
class Watchdog {
public:
    explicit Watchdog(const std::string& what)
        : thread_([what, done = done_.get_future()] {
              if (done.wait_for(std::chrono::minutes(4) * slowdown()) == std::future_status::timeout) {
                  std::fprintf(stderr, "%s: the render does not end\n", what.c_str());
                  std::abort();
              }
          })
    {}
    ~Watchdog() { done_.set_value(); }

private:
    std::promise<void> done_;
    std::jthread thread_;
};

/// Blocks of one layout, which are changed together.
struct Target {
    const char* name;
    std::vector<IParamBlock2*> blocks;
};

std::vector<Target> findTargets(Cli::Scene& scene)
{
    Target particles{"particles", {}};
    for (int i = 0; i < GetCOREInterface()->NumNodes(); ++i)
        if (auto* shader = MainPlugin::ParticleShader::from(*GetCOREInterface()->GetNode(i)))
            particles.blocks.push_back(shader->GetParamBlock(0));
    return {{"fire", {scene.simulator(0).GetParamBlock(0)}},
            particles,
            {"volumes", {findGlobalRenderSettings()->GetParamBlock(0)}}};
}

bool isNumeric(const ParamDef& definition)
{
    return !definition.isTable && (definition.type == ParamType::Int || definition.type == ParamType::Float ||
                                   definition.type == ParamType::Color);
}

/// Gives a parameter a value for the length of the scope, past the range that the block would clamp it to.
class ForcedValue {
public:
    ForcedValue(IParamBlock2& block, const ParamDef& definition, float value)
        : block_(block), definition_(definition), previous_(get())
    {
        ParamDef& range = const_cast<ParamDef&>(definition);
        const float high = std::exchange(range.high, range.low);
        const float stored = definition.type == ParamType::Int ? float(KUtils::saturatingCast(value)) : value;
        set({stored, stored, stored});
        range.high = high;
        EXPECT_EQ(get().r, stored);
    }
    ForcedValue(const ForcedValue&) = delete;
    ~ForcedValue() { set(previous_); }

private:
    Color get() const
    {
        return definition_.type == ParamType::Color ? block_.GetColor(definition_.id)
                                                    : Color(block_.GetFloat(definition_.id), 0.0f, 0.0f);
    }

    void set(const Color& value)
    {
        if (definition_.type == ParamType::Color)
            block_.SetValue(definition_.id, 0, value);
        else if (definition_.type == ParamType::Int)
            block_.SetValue(definition_.id, 0, KUtils::saturatingCast(value.r));
        else
            block_.SetValue(definition_.id, 0, value.r);
    }

    IParamBlock2& block_;
    const ParamDef& definition_;
    Color previous_;
};

class ExtremeParameters : public NightTest {
protected:
    void tryValue(Cli::Scene& scene, const Target& target, const ParamDef& definition, float value)
    {
        const std::string what =
            (testing::Message() << target.name << '.' << definition.name << " = " << value).GetString();
        SCOPED_TRACE(what);
        std::deque<ForcedValue> forced;
        for (IParamBlock2* block : target.blocks)
            forced.emplace_back(*block, definition, value);

        const Watchdog watchdog(what);
        const Clock::time_point start = Clock::now();
        const Outcome outcome = renderAt(scene, frame());
        slowest = std::max(slowest, {Clock::now() - start, what});
        ++tried;
        if (!outcome.finished()) {
            ++aborted;
            EXPECT_EQ(outcome.picture.status, Krender::RenderStatus::Aborted) << outcome.errors;
            EXPECT_NE(outcome.errors, "");
        }
    }

    int tried = 0;
    int aborted = 0;
    std::pair<std::chrono::duration<double>, std::string> slowest;
};

TEST_P(ExtremeParameters, NeitherCrashNorHangNorSpoilLaterFrames)
{
    const std::vector values = isLongForm() ? std::vector{0.0f, -1.0f, kHuge, -FLT_MAX, 1.0f / kHuge, 1e6f}
                                            : std::vector{GetParam().extremeValue};
    writeCaches();
    const Outcome expected = renderFresh(frame());

    const LeakCheck leaks;
    const LimitAllocationSize cap(16 << 20);
    Cli::Scene scene(nightScene());
    for (const Target& target : findTargets(scene)) {
        const ParamBlockDesc2& layout = *target.blocks.front()->GetDesc();
        for (int i = 0; i < layout.Count(); ++i) {
            const ParamDef& definition = layout.GetParamDefByIndex(i);
            if (!isNumeric(definition))
                continue;
            for (const float value : values)
                tryValue(scene, target, definition, value);
            if (isLongForm()) {
                EXPECT_TRUE(matches(renderAt(scene, frame()), expected)) << "after " << definition.name;
            }
        }
        EXPECT_TRUE(matches(renderAt(scene, frame()), expected)) << "after the parameters of " << target.name;
    }
    report("%d values, %d renders aborted; the slowest took %.2f s with %s\n", tried, aborted, slowest.first.count(),
           slowest.second.c_str());
}

OVERNIGHT_TRIAL(ExtremeParameters);

} // namespace
} // namespace Overnight
