#pragma once

// One small scene with everything in it, for the trials of what goes wrong in a long unattended render.
// With CINDRA_OVERNIGHT=long in the environment the trials leave nothing out, and print their figures.

#include "tests/support/environment.h"
#include "tests/support/scene_fixture.h"

namespace Overnight {

bool isLongForm();

/// Prints one line of figures, in the long form only.
[[gnu::format(gnu_printf, 1, 2)]] void report(const char* format, ...);

inline constexpr float kHuge = 1e30f;

/// One way to render the scene.
struct Variant {
    const char* name;
    float extremeValue;                ///< The one that the short form gives to each parameter.
    std::vector<std::string> settings; ///< As for --set. An object called "particles" stands for all the shaders.
    double frameOffset = 0.0;          ///< From a whole frame.

    friend void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }
};

const std::vector<Variant>& variants();

/// A rendered frame, and what the user was told meanwhile.
struct Outcome {
    TestSupport::Picture picture;
    std::string errors; ///< From the renderer's messages and the product's log.
    std::string log;

    bool finished() const { return picture.status == Krender::RenderStatus::Finished; }
};

/// Goes straight to the renderer, so that the bridge meets the caches as they are: the driver would refuse bad ones.
Outcome renderAt(Cli::Scene& scene, double frame, TestSupport::ErrorMonitor&& monitor = {});

/// Finished, and equal up to the order in which a pass has added up its workers' sums.
testing::AssertionResult matches(const Outcome& outcome, const Outcome& expected);

/// A fire with fire lights, displacement, motion blur and a cutter, among particles in each of their five modes.
class NightTest : public TestSupport::SceneTest, public testing::WithParamInterface<Variant> {
protected:
    /// The bytes of a cache file with the fire in `cells`^3 cells, and the particles.
    static std::string encodeFrame(int cells, int number);
    std::string cachePath(int number) const;

    /// Writes the cache files that `frame()` needs.
    void writeCaches();
    double frame() const { return 1.0 + GetParam().frameOffset; }

    Cli::SceneFile nightScene();

    /// Renders one frame with a bridge that has rendered nothing before.
    Outcome renderFresh(double frame);

private:
    /// The same steps on every machine.
    TestSupport::ScopedVariable passThreads_{"KRAEL_NUM_THREADS", "2"};
};

#define OVERNIGHT_TRIAL(Suite)                                                                                         \
    INSTANTIATE_TEST_SUITE_P(, Suite, testing::ValuesIn(variants()), testing::PrintToStringParamName())

} // namespace Overnight
