#pragma once

#include "cache/interior_cube.h"
#include "kutils/color.h"
#include "kutils/flags.h"
#include "volume/channel_sample.h"
#include "volume/grid_ray.h"

#include <array>
#include <cstdint>
#include <limits>

class VolumeShader;

enum class SegmentFlag : uint32_t {
    Finished = 0x1,      ///< The last step has been taken.
    Color = 0x2,         ///< Samples are coloured and lit; otherwise only their opacity counts.
    HasVelocity = 0x4,   ///< `velocity` is set (particle shaders).
    Probabilistic = 0x8, ///< A step only stores its point; `shadeStoredPoint` colours the few that are chosen.
    Reshading = 0x10,    ///< A stored step is being repeated (particle shaders).
};
using SegmentFlags = KUtils::Flags<SegmentFlag>;

/// One ray's passage through one volume, and the state of the march along it. It belongs to one thread.
struct alignas(16) VolumeSegment {
    /// How much of `sampleChannels` a march needs. All three give the same values.
    enum class Lookup : uint8_t {
        Full,
        Plain,           ///< Nothing moves the sample points, and no texture needs their coordinates.
        InlineTrilinear, ///< Plain, and simple enough to be done inline.
    };

    /// What is the same for all steps. The first one works it out.
    struct Plan {
        bool made = false;
        bool allOrNothing = false; ///< Clear up to one sample, chosen at random by its opacity, and opaque there.
        /// Composites every sample of smoke and fire that no texture or fade touches, in steps of a usable length.
        bool plain = false;
        Lookup lookup = Lookup::Full;
        float distance = 0.0f; ///< Of a step along the ray.
        float length = 0.0f;   ///< Of a step optically, in cells.
        ChannelRequests request;
        Sampler sampler = Sampler::Default;
        InteriorBounds interior; ///< Of the volume's grid, for `Lookup::InlineTrilinear`.
        /// For `Lookup::InlineTrilinear`, when all the requested slots hold the same channel: that channel, and
        /// the slots. Such a lookup sums one cube.
        const GridChannelStorage<float>* sharedChannel = nullptr;
        std::array<uint8_t, ChannelSlot::kMappedCount> sharedSlots{};
        int32_t sharedSlotCount = 0;

        /// That channel's cube sum at the point where the next step will most likely sample, read ahead so that
        /// the memory's answer is there when the step needs it. The point is `InteriorBounds::toVector` of it; its
        /// fourth lane is 0 then, and NaN while there is none.
        struct Lookahead {
            __m128 point = _mm_set_ps(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f);
            float sum = 0.0f;
        };
        mutable Lookahead lookahead;
    };

    /// What a march remembers from one step to the next.
    struct March {
        float threshold = 0.0f;        ///< Probabilistic opacity: the ray stops when `transmittance` falls to this.
        KUtils::Color transmittance{}; ///< Probabilistic opacity: of the samples passed so far.
        float lastTransparent = 0.0f;  ///< `shadeIsosurface`: up to here the ray was still clear.
        KUtils::Vector point{};        ///< The latest sample, in grid space.
        float stepLength = 0.0f;       ///< The optical length it stands for, in cells.
        float time = 0.0f;
        float inverseOpacity = 0.0f; ///< Of its red channel, for a random choice to undo; 0 when transparent.
        bool fireOpacity = false;    ///< Its opacity is the fire's and not the smoke's.
    };

    /// Kept for the renderer, which asks for one isosurface crossing at a time.
    struct Isosurface {
        float step = 0.0f;
        float time = 0.0f;
        bool cutterFace = false;    ///< The hit lies on the gizmo and not on the liquid.
        bool inheritedSide = false; ///< The side on which the ray starts came from the ray that spawned it.
    };

    /// Kept for the particle shaders.
    struct Particles {
        float weight = 0.0f;
        int32_t currentSphere = 0;
        int32_t previousSphere = 0;
        float random = 0.0f;
    };

    /// What a particle shader needs to take its latest step again.
    struct ParticleStepStart {
        Particles particles;
        float t = 0.0f;
        bool firstStep = false;
    };

    SegmentFlags flags;
    VolumeShader* volume = nullptr;
    GridRay ray{};                ///< `ray.t` is how far the march has come.
    float directionLength = 0.0f; ///< Cells per unit of distance.
    float inverseDirectionLength = 0.0f;
    float lengthScale = 0.0f; ///< Optical length of one cell along the ray, from the volume's `axisScale`.

    KUtils::Color color{};   ///< Of the current step, already weighted by its opacity.
    KUtils::Color opacity{}; ///< Of the current step, in [0, 1].
    KUtils::Vector velocity{};

    Plan plan;
    March march;
    Isosurface isosurface;
    Particles particles;
    ParticleStepStart particleStepStart;
    uint32_t continuations = 0; ///< How often the renderer has resumed the march.

    VolumeSegment* next = nullptr; ///< In an `AtmosRay`'s list.

    /// Starts a segment with no flags. Without `clearMarch` it carries on the march of the ray that it was before.
    void init(const GridRay& gridRay, VolumeShader* shader, bool clearMarch);

    bool isFinished() const { return flags.has(SegmentFlag::Finished); }
    bool wantsColor() const { return flags.has(SegmentFlag::Color); }

    /// Makes the current step invisible.
    void clearStep() { color = opacity = KUtils::kBlack; }
};
