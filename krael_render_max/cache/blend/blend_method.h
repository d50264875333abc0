#pragma once

/// How the grid channels of two frames are mixed. The values are those of the "frmblend" parameter.
enum class GridBlend {
    Interpolate = 0,    ///< Voxel by voxel; moving detail fades from one place to the other.
    Velocity = 1,       ///< Each value slides from its voxel to the point of the first frame that matches the second.
    PreciseTracing = 2, ///< Both frames are traced along the velocity to the time in between.
    None = 3,
};

/// How the particle systems of two frames are mixed.
enum class ParticleBlend {
    ById = 0,    ///< Particles with the same ID are interpolated; for consecutive frames.
    ByOrder = 1, ///< A random share of each frame's particles is kept; for the unrelated frames of a loop's joint.
    None = 2,
};

struct BlendMethod {
    GridBlend grid = GridBlend::Interpolate;
    ParticleBlend particles = ParticleBlend::ById;

    /// For a time between two consecutive frames. An unknown "frmblend" value interpolates.
    static constexpr BlendMethod between(int frmblend)
    {
        const bool known = frmblend >= 0 && frmblend <= static_cast<int>(GridBlend::None);
        return {known ? static_cast<GridBlend>(frmblend) : GridBlend::Interpolate, ParticleBlend::ById};
    }
    static constexpr BlendMethod loop() { return {GridBlend::Interpolate, ParticleBlend::ByOrder}; }
    static constexpr BlendMethod headerOnly() { return {GridBlend::None, ParticleBlend::None}; }

    bool operator==(const BlendMethod&) const = default;
};
