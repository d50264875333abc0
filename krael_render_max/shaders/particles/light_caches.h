#pragma once

#include "cdrutils/allocation.h"
#include "cdrutils/array.h"
#include "kutils/critical_section.h"
#include "shaders/light_samples.h"

#include <atomic>

// The light on each particle, computed by the first ray that needs it and kept for the frame. Render threads share
// these; no lock is held while light is computed, so two of them may do the same work, and the first result stays.

/// Only the points that have been lit take room for a colour.
class PointLightCache {
public:
    /// Forgets all light. False when out of memory.
    [[nodiscard]] bool reset(int pointCount);
    void clear();

    /// Null until the point has been lit. Takes no lock.
    const KUtils::Color* find(int point) const
    {
        const int entry = std::atomic_ref(entryOfPoint_[point]).load(std::memory_order_acquire);
        return entry < 0 ? nullptr : &blocks_[entry / kBlockSize][entry % kBlockSize];
    }

    /// Computes the light at `position`, and keeps it for `point` if there is memory for that.
    KUtils::Color fillPointLightCache(int point, const KUtils::Vector& position, VolumeShader::Illuminator& illuminator,
                                      float subred);

private:
    static constexpr int kBlockSize = 1024;
    static constexpr int kNoEntry = -1;

    void store(int point, const KUtils::Color& light);

    mutable CDRUtils::CdrArray<int> entryOfPoint_;
    /// Has a place for every block that can be needed, so that it never moves under a reader.
    CDRUtils::CdrArray<CDRUtils::HeapArray<KUtils::Color>> blocks_;
    KUtils::CriticalSection storeLock_;
    int entryCount_ = 0;
};

/// Sums the glints that the lights leave on a sphere.
class Highlight {
public:
    /// `reflected` is the unit direction of the mirrored ray.
    Highlight(const KUtils::Vector& reflected, float width) : reflected_(reflected), widthSqr_(width * width) {}

    void add(const LightSampleList& samples, float weight);

    /// The mean over all samples. A narrower highlight is brighter.
    KUtils::Color color() const { return count_ > 0 ? sum_ / (float(count_) * widthSqr_) : KUtils::kBlack; }

private:
    KUtils::Vector reflected_;
    float widthSqr_;
    KUtils::Color sum_{};
    int count_ = 0;
};

class SphereLightCache {
public:
    /// Forgets all light. False when out of memory.
    [[nodiscard]] bool reset(int sphereCount);
    void clear() { entries_.clear(); }

    struct Request {
        int sphere;
        KUtils::Vector center;
        KUtils::Color diffuse;
        float weight;
        bool useCache;
        Highlight* highlight; ///< Null when none is wanted.
    };

    /// The light at a sphere's centre, times its diffuse colour and the weight.
    KUtils::Color shadeSphereLightCache(const Request& request, VolumeShader::Illuminator& illuminator,
                                        const VolumeShaderParams& params);

private:
    /// The kind of ray that an entry was filled for. The light of one kind is no use to the other.
    enum class Filled : uint8_t {
        Never = 0,
        ForRender = 0x1,
        ForPrepass = 0x2,
    };

    struct Entry {
        KUtils::Color light{};
        Filled filled = Filled::Never;
        KUtils::Flags<Filled> sampled; ///< Whose samples are in the list.
        bool locked = false;           ///< A spin lock over the whole entry.
        LightSampleList samples;
    };

    CDRUtils::CdrArray<Entry> entries_;
};
