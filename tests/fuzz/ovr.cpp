// Loads the input as a cache file, asks for all its channels, and blends it with a sound frame.

#include "cache/frame_loader.h"
#include "cache/frame_registry.h"
#include "host/renderer/core/heap_control.h"
#include "tests/cache/sample_frame.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

/// A few bytes may validly describe a grid of gigabytes, which would only fill the fuzzer's memory limit. A block this
/// large is still large enough that memory which a damaged count costs adds up to that limit.
constexpr size_t kLargestAllocation = 16 << 20;

/// A folder in which frames 0 and 2 are sound and frame 1 is the input.
class Cache {
public:
    Cache()
    {
        std::filesystem::create_directory(folder_);
        for (const char* name : {"/0.ovr", "/2.ovr"})
            CacheWriter::write(folder_ + name, TestSupport::sampleFrame(6, CacheWriter::ParticleLayout::Chunk));
    }
    ~Cache() { std::filesystem::remove_all(folder_); }

    std::string pattern() const { return folder_ + "/#.ovr"; }
    std::string inputPath() const { return folder_ + "/1.ovr"; }

private:
    std::string folder_ = "frames." + std::to_string(getpid());
};

void exercise(const std::string& pattern, int blendMode)
{
    CacheFrameLoader loader;
    const auto show = [&](int cacheTime, bool headerOnly) {
        CacheLoadResult result;
        loader.loadFrame(result, {.cacheTime = cacheTime,
                                  .pattern = pattern.c_str(),
                                  .blendMode = blendMode,
                                  .ticksPerFrame = 4,
                                  .headerOnly = headerOnly});
        if (loader.currentFrame)
            TestSupport::readEverything(*loader.currentFrame);
        return loader.currentFrame != nullptr;
    };

    show(4, true);
    loader.failureTime = kNoCacheTime;
    if (!show(4, false))
        return;
    show(2, false);
    show(5, false);
    loader.loopBlendFraction = 0.5f;
    show(4, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Cache cache;
    std::filesystem::remove(cache.inputPath()); // Some file systems flush a file that is overwritten.
    std::ofstream(cache.inputPath(), std::ios::binary).write(reinterpret_cast<const char*>(data), size);

    Host::Heap::setSizeLimit(kLargestAllocation);
    exercise(cache.pattern(), int(size % 3));
    if (!getFrameDataArray()->empty())
        std::abort(); // A frame that stays registered is no leak to the sanitizer.
    return 0;
}
