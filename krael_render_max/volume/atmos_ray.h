#pragma once

#include "volume/illuminator.h"
#include "volume/segment_pool.h"

#include <span>

class VolumeShaderBoxTree;

/// One ray on its way through the volumes of a scene. It lives on the stack of `shadeAtmosRay`.
class AtmosRay {
public:
    enum class Kind {
        Color,
        ProbabilisticColor,
        AlphaOnly,
    };

    /// What a stretch of ray adds, and how much it hides of what lies behind.
    struct Radiance {
        KUtils::Color color{};
        KUtils::Color alpha{};
    };

    AtmosRay(Kind kind, VolumeShader::Illuminator& illuminator, float time);

    /// Cuts the stretch into a segment for each volume it crosses, or several where a gizmo interrupts one.
    /// False when there are none, which is also the outcome when memory runs out. `boxTree` may be null.
    bool BuildSegments(std::span<VolumeShader* const> volumes, VolumeShaderBoxTree* boxTree,
                       const KUtils::Vector& start, const KUtils::Vector& end);

    /// Those of a colour ray are sorted by where they start.
    const VolumeSegment* firstSegment() const { return segments_; }
    int segmentCount() const { return segmentCount_; }

    /// Composites every sample, front to back.
    Radiance Shade();

    /// Colours only `sampleCount` samples, spread evenly over the ray's opacity. Right on average.
    Radiance ShadeProbabilistic(int sampleCount);

    /// The alpha alone. `ownShadow` says that the light is the fire's own.
    KUtils::Color ShadeAlpha(bool ownShadow);

private:
    void addTreeHits(VolumeShaderBoxTree& boxTree, size_t volumeCount, float length);
    void addVolume(VolumeShader& volume, const GridRay& ray);
    void addSegment(VolumeShader& volume, const GridRay& ray);
    bool isLit(const VolumeShader& volume) const;

    template <typename Visit>
    void marchInOrder(Visit&& visit);
    void takeStep(VolumeSegment& segment, bool firstStep);

    const Kind kind_;
    VolumeShader::Illuminator& illuminator_;
    const float time_;
    const int depth_;
    KUtils::Vector origin_{};     ///< In world space.
    KUtils::Vector direction_{};  ///< Of unit length.
    bool startsInVolume_ = false; ///< It leaves from a sample of one of its volumes.
    bool outOfMemory_ = false;

    VolumeSegment* segments_ = nullptr;
    int segmentCount_ = 0;
    SegmentNodePool pool_;
};
