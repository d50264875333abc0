/*
 * Renders the picture by letting worker threads draw tile numbers from a shared counter until none
 * are left, an abort is seen or a thread has failed. Each pixel averages its samples: a context is
 * aimed through the camera, traced, and released when the sample's scope ends. The counters that
 * the threads share are atomic or locked, while the pixels need no lock because each tile goes to
 * one thread. The sampler must outlive its threads, so run waits for them before it returns.
 */
#include "host/renderer/image_sampler.h"

#include "host/renderer/progress.h"
#include "kutils/scope_exit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <windows.h>

namespace Krender {

using KUtils::Color;
using KUtils::Vector;

namespace {

constexpr int kTileSize = 16;
constexpr SIZE_T kStackSize = SIZE_T{64} << 20; // For rays that spawn one another thousands deep.
// Without this flag CreateThread would commit the whole stack size up front for each thread.
constexpr DWORD kStackSizeIsReservation = 0x10000;

/// Where and when a sample is taken: within its pixel, and within the shutter interval.
struct SamplePoint {
    float x, y, time;
};

/// Even in time and, by the R2 sequence, in space; each pixel shifts the pattern by its own random amounts.
SamplePoint samplePoint(uint32_t pixel, int index, int count)
{
    // Keeps only the fraction after the shift: a value of 0.75 shifted by 0.5 gives 1.25, hence
    // 0.25.
    const auto shifted = [&](double value, uint32_t dimension) {
        const double sum = value + KUtils::randomAt({.path = pixel}, dimension);
        return float(sum - std::floor(sum));
    };
    // With four samples the times before the shift are 0, 0.25, 0.5 and 0.75.
    const float time = shifted(double(index) / count, 2);
    // A lone sample goes through the pixel's centre, but its time still differs from pixel to
    // pixel.
    if (count == 1)
        return {0.5f, 0.5f, time};
    return {shifted(index * 0.7548776662466927, 0), shifted(index * 0.5698402909980532, 1), time};
}

class ImageSampler {
public:
    // Tile counts are rounded up: a width of 100 gives (100 + 15) / 16 = 7 tiles per row, the last
    // one 4 pixels wide.
    ImageSampler(RenderCore& core, const FrameScene& scene, FrameBuffer& frameBuffer)
        : core_(core), scene_(scene), job_(scene.job), frameBuffer_(frameBuffer), camera_(core.frame->camera),
          pixelSize_(2.0f * std::tan(camera_.fieldOfView / 2.0f) * camera_.focusDistance / float(job_.width)),
          tilesPerRow_((job_.width + kTileSize - 1) / kTileSize),
          tileCount_(tilesPerRow_ * ((job_.height + kTileSize - 1) / kTileSize))
    {}

    bool run()
    {
        progress_.setTotal(tileCount_);
        std::vector<HANDLE> threads(size_t(std::min(core_.settings->threadCount, tileCount_)));
        for (HANDLE& thread : threads)
            thread = CreateThread(nullptr, kStackSize, threadMain, this, kStackSizeIsReservation, nullptr);

        // Threads that could not be created are null; the others share out all the tiles among
        // themselves.
        std::erase(threads, nullptr);
        for (HANDLE thread : threads) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        // With no thread nothing was traced, so this counts as a failure. An abort alone does not:
        // run then still returns true.
        if (threads.empty())
            fail("no render thread could be started");
        return !failed_;
    }

private:
    static DWORD WINAPI threadMain(void* argument)
    {
        auto& sampler = *static_cast<ImageSampler*>(argument);
        // An exception that left a thread's entry function would end the process, so it is turned
        // into a failure here.
        try {
            sampler.renderTiles();
        } catch (const std::exception& error) {
            sampler.fail(error.what());
        }
        return 0;
    }

    void fail(const char* reason)
    {
        // The exchange returns the old value, so only the first thread to fail prints its reason;
        // the others stop through mustStop.
        if (!failed_.exchange(true))
            progress_.printError("%s", reason);
    }

    bool mustStop() const { return failed_ || progress_.isAborted(); }

    void renderTiles()
    {
        // Contexts are recycled without a lock, so each worker needs a RenderThread of its own.
        RenderThread thread(core_, scene_, nextThread_++);
        std::vector<Color> elementSums(job_.elements.size());
        for (int tile = nextTile_++; tile < tileCount_ && !mustStop(); tile = nextTile_++) {
            // With 7 tiles per row, tile 9 is column 2 of row 1 and starts at x = 32, y = 16.
            const int left = tile % tilesPerRow_ * kTileSize;
            const int top = tile / tilesPerRow_ * kTileSize;
            for (int y = top; y < std::min(top + kTileSize, job_.height); ++y) {
                for (int x = left; x < std::min(left + kTileSize, job_.width) && !mustStop(); ++x)
                    renderPixel(thread, x, y, elementSums);
            }
            // Counting and reporting share one lock, or the thread that counted 5 might report
            // after the one that counted 6.
            const std::lock_guard lock(progressLock_);
            progress_.setCurrent(++finishedTiles_);
        }
    }

    void renderPixel(RenderThread& thread, int x, int y, std::span<Color> elementSums)
    {
        const size_t pixel = size_t(y) * size_t(job_.width) + size_t(x);
        Pixel sum{KUtils::kBlack, 0.0f};
        // The sums are reused for all pixels of a thread, so the previous pixel's must go.
        std::ranges::fill(elementSums, KUtils::kBlack);

        for (int index = 0; index < job_.samples; ++index) {
            RayContext& context = thread.newContext();
            const KUtils::ScopedContext release(context);
            const SamplePoint point = samplePoint(uint32_t(pixel), index, job_.samples);
            aim(context, float(x) + point.x, float(y) + point.y);
            context.ray.time = job_.motionBlur ? point.time : 0.0f;
            // Random numbers are keyed by pixel and sample, so it does not matter which thread
            // takes a tile.
            context.sample = {.index = uint32_t(index), .path = uint32_t(pixel)};

            sum.color += elementSums.empty() ? context.trace() : traceWithElements(context, elementSums);
            sum.alpha += context.result.alpha.mean();
        }

        const auto count = float(job_.samples);
        frameBuffer_.picture()[pixel] = {sum.color / count, sum.alpha / count};
        for (size_t i = 0; i < elementSums.size(); ++i)
            frameBuffer_.element(i)[pixel] = {elementSums[i] / count, sum.alpha / count};
    }

    void aim(RayContext& context, float imageX, float imageY) const
    {
        // Image rows run downwards and the camera's y axis upwards, hence the reversed difference.
        const Vector onPlane((imageX - float(job_.width) / 2.0f) * pixelSize_,
                             (float(job_.height) / 2.0f - imageY) * pixelSize_, 0.0f);
        const Vector forward(0.0f, 0.0f, -camera_.focusDistance);
        const KUtils::Transform& toWorld = camera_.cameraToWorld;

        context.imageX = imageX;
        context.imageY = imageY;
        context.ray = {};
        // Parallel rays start on the plane through the camera and share a direction; the others
        // start at the camera and run through the pixel's point on the focus plane.
        if (camera_.kind == KUtils::CameraKind::Parallel)
            context.ray.aim(toWorld * onPlane, toWorld.m * forward, nullptr);
        else
            context.ray.aim(toWorld.offset, toWorld.m * (onPlane + forward), nullptr);
    }

    Color traceWithElements(RayContext& context, std::span<Color> elementSums) const
    {
        // Both pointers share one set of results, so it is given back once, before the caller's
        // scope releases the context.
        context.channels = context.matteChannels = context.channelProvider->newResults();
        const KUtils::ScopeExit giveBack([&] { context.channelProvider->deleteResults(context.channels); });
        context.elementSums = elementSums;
        context.lightSelect.wanted = KUtils::kAllLightSelects;
        if (scene_.elements.has(KUtils::RenderElementType::Normals))
            context.ray.mode = KUtils::RayMode::ColorAndNormal;
        return context.trace();
    }

    RenderCore& core_;
    const FrameScene& scene_;
    const RenderJob& job_;
    FrameBuffer& frameBuffer_;
    RenderProgress& progress_ = RenderProgress::instance();
    const KUtils::CameraSettings camera_;
    const float pixelSize_; ///< At the focus distance.
    const int tilesPerRow_;
    const int tileCount_;

    std::atomic<int> nextThread_ = 0;
    std::atomic<int> nextTile_ = 0;
    std::atomic<bool> failed_ = false;
    std::mutex progressLock_; ///< Keeps the progress from running backwards.
    int finishedTiles_ = 0;
};

} // namespace

bool sampleImage(RenderCore& core, const FrameScene& scene, FrameBuffer& frameBuffer)
{
    return ImageSampler(core, scene, frameBuffer).run();
}

} // namespace Krender
