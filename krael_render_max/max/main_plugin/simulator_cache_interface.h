#pragma once

#include "cdrutils/string.h"

#include <cstdint>

/// Tells which cache files a simulator shows. Both libraries get it from the simulator's object.
class SimulatorCacheInterface {
public:
    static constexpr uint32_t kInterfaceId = 0x2894ff44;

    enum class Item : int32_t {
        Particles = 1, ///< The cache as the particle operators see it.
        Render = 100,  ///< The cache to render.
    };

    /// The cache time in ticks for a scene time. For the two outputs, which may be null, see cacheFrameFromTime().
    virtual int getCacheTime(double time, Item item, float* loopFraction, int* loopFrame) const = 0;

    /// The files' path, with a placeholder for the frame number.
    virtual void getCachePath(CDRUtils::CdrString& path, Item item) const = 0;

    /// Whether the playback parameters apply. Otherwise a scene frame shows the cache frame of the same number.
    virtual bool usesInputTiming(Item item) const = 0;

protected:
    ~SimulatorCacheInterface() = default;
};

/// A simulator's object answers this interface id with something other than null.
inline constexpr uint32_t kSimulatorMarkInterfaceId = 0x79aa7abd;
