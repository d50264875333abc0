// The passes that run before a frame.

#include "bench/scenes.h"
#include "precompute/displacement/cos_spectrum.h"
#include "tests/support/thread_pool.h"
#include "volume/ramp.h"
#include "volume/volume_shader.h"

#include <fftw3.h>

using CDRUtils::Vec3i;

namespace {

// Four benchmarks set a pass that runs ahead of the camera rays, or a switch that depends on one,
// against a reference, and each returns its own figure first and the reference's second. The
// cosine transform runs against FFTW, self-illumination on many threads against one, in time and
// in peak memory, and a render with optvolpass on against the same render with it off. Their input
// is the same lumpy cloud at different radii. The table at the end makes them known to the harness
// by name.
constexpr int kCells = 128;
constexpr Vec3i kSize{kCells, kCells, kCells};

GridChannelProxy<float> cloudChannel(float radius)
{
    GridChannelProxy<float> channel;
    if (!channel.allocate(kSize))
        throw std::bad_alloc();
    // The cloud fades out at about its radius times half the grid: near 54 cells from the centre
    // for 0.85, near 22 for 0.35, give or take the lumps.
    const auto density = Bench::cloud(kCells, radius);
    for (int64_t i = 0; i < cellCount(kSize); ++i) {
        const Vec3i cell = cellAt(kSize, i);
        channel.denseValues()[i] = density(cell.x, cell.y, cell.z);
    }
    return channel;
}

/// Without a thread manager our transform runs on the calling thread. Planning the reference's is not timed.
Bench::Result spectrum()
{
    const GridChannelProxy<float> input = cloudChannel(0.85f);
    const std::unique_ptr<float, decltype(&fftwf_free)> output(fftwf_alloc_real(cellCount(kSize)), fftwf_free);
    // FFTW_ESTIMATE plans without touching the arrays, so the input may be filled beforehand; a
    // measuring plan would overwrite it. The transform is out of place and leaves the input as it
    // was, so each run starts from the same values.
    const std::unique_ptr<fftwf_plan_s, decltype(&fftwf_destroy_plan)> plan(
        fftwf_plan_r2r_3d(kCells, kCells, kCells, input.denseValues(), output.get(), FFTW_REDFT10, FFTW_REDFT10,
                          FFTW_REDFT10, FFTW_ESTIMATE),
        fftwf_destroy_plan);

    CDRUtils::CosSpectrum ours;
    const auto transform = [&] {
        // A false return is taken for a failed allocation and ends the benchmark, so that no
        // failed transform is timed.
        if (!ours.forward(input.denseValues(), kSize))
            throw std::bad_alloc();
    };
    const auto [cosines, fftw] = Bench::timeInTurn(transform, [&] { fftwf_execute(plan.get()); });
    return Bench::milliseconds(cosines, fftw);
}

/// A ball of fire inside a cloud of smoke.
struct Fire {
    Fire()
    {
        // The ramp rises from black in equal steps and ends one step short of the full colour; its
        // middle entry is (3, 1.8, 0.6).
        for (int i = 0; i < kRampSize; ++i)
            ramp.push_back(KUtils::Color(6.0f, 3.6f, 1.2f) * (float(i) / kRampSize));
        volume.setGridSize(kSize);
        volume.flags.set({VolumeFlag::Emission, VolumeFlag::Diffuse});
        volume.params.fire_opacity_mode = FireOpacityMode::FullyVisible;
        volume.params.channelUseMask = ChannelRequest::Emission;
        volume.params.simpleColor = KUtils::Color(0.5f);
        // The shader takes the logarithm, here about -0.105, where a scene file gives the 0.9
        // itself.
        volume.params.smoketransp = std::log(0.9f);
        volume.params.stoptransp = 0.005f;
        // The volume is given the address of the ramp's storage, so the ramp must be complete by
        // now: a later push_back could move it.
        volume.emissionRamp = ramp.data();
        volume.setChannelSource(nullptr, ChannelSlot::Emission, cloudChannel(0.35f));
        volume.setChannelSource(nullptr, ChannelSlot::Transparency, cloudChannel(0.85f));
    }

    /// At the default grid reduction.
    void illuminate(int threads)
    {
        // A true result counts as failure. The map is checked as well, since a pass that built
        // none would give a meaningless figure.
        if (volume.calcSelfIllumination(4.0f, 1.0f, threads) || !volume.selfIllumMap.valid)
            throw std::runtime_error("no self-illumination map was built");
    }

    // Declared before the volume, and so destroyed after it, because the volume refers to these
    // colours.
    std::vector<KUtils::Color> ramp;
    VolumeShader volume;
};

Bench::Result selfIlluminationScaling()
{
    Fire fire;
    const TestSupport::ScopedThreadPool pool;
    const auto [eight, one] = Bench::timeInTurn([&] { fire.illuminate(8); }, [&] { fire.illuminate(1); }, 3);
    return Bench::milliseconds(eight, one);
}

/// The peak of the pass, with the map that it leaves. Each run first gets its threads going.
Bench::Result selfIlluminationMemory()
{
    Fire fire;
    const TestSupport::ScopedThreadPool pool;
    const auto peakOn = [&](int threads) {
        fire.illuminate(threads);
        // Drops the map of the warm-up run, so that the measured run has to allocate its own and
        // the peak includes it.
        fire.volume.selfIllumMap.release();
        return Bench::peakMemory([&] { fire.illuminate(threads); });
    };
    // The two calls may be evaluated in either order. That does no harm, as each warms up and
    // releases the map for itself.
    return Bench::megabytes(peakOn(32), peakOn(1));
}

/// The cloud fills a tenth of its grid.
Bench::Result transparentCells()
{
    constexpr int kLargeCells = 256;
    CacheWriter::Frame frame({kLargeCells, kLargeCells, kLargeCells});
    frame.standOnOrigin(100.0f / kLargeCells);
    // A ball of radius 0.574 in a cube of side 2 takes 4/3 pi 0.574^3 / 8 = 0.099 of its volume.
    frame.addGrid(GridChannels::ChSmoke, Bench::cloud(kLargeCells, 0.574f), {.qualityBits = 12, .blocks = 32});
    CacheWriter::write(Bench::scratchDir() / "sparse.ovr", frame);

    const std::string scene = R"(
        image = { width = 1280, height = 720 }
        camera = { position = [40, -220, 70], look_at = [0, 0, 50], fov = 42 }
        light = [{ direction = [0.6, 0.4, -0.7] }]
        simulator = [{ name = "cloud", cache = "sparse.ovr", params = { earg = 0, smoketransp = 0.9, sampler = 2 } }]
    )";
    // Both scenes read the one cache written above and differ in a single parameter, so the gap
    // between the times is due to it alone.
    const auto [skipping, stepping] = Bench::timeRendersInTurn(Bench::sceneFile(scene, {"cloud.optvolpass=1"}), 0,
                                                               Bench::sceneFile(scene, {"cloud.optvolpass=0"}), 0);
    return Bench::milliseconds(skipping, stepping);
}

const Bench::Registration registered[] = {{"spectrum", spectrum},
                                          {"selfillum-scaling", selfIlluminationScaling},
                                          {"selfillum-memory", selfIlluminationMemory},
                                          {"transparent-cells", transparentCells}};

} // namespace
