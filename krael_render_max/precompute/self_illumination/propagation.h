#pragma once

#include "cdrutils/parallel.h"
#include "precompute/self_illumination/medium.h"
#include "precompute/self_illumination/scattering_ramp.h"
#include "volume/volume_shader_params.h"

#include <span>

/// What a row carries from cell to cell.
enum class SelfIllumMode {
    Ramp,  ///< The sum of the opacities, for a `ScatteringRamp`.
    Decay, ///< The transmittance.
};

/// A cell of the map that burns.
struct SelfIllumSource {
    CDRUtils::Vec3i cell;
    KUtils::Color color;
};

/// Spreads the light of many sources through a medium.
///
/// The workers take turns with the sources and light a map of their own each. Those are added up in a fixed order
/// at the end, which needs no locks and gives the same result on every run.
class MTCalcSelfIllumMap final : public CDRUtils::CdrParallel {
public:
    /// The medium, with its cell codes, and the sources must outlive the job.
    MTCalcSelfIllumMap(const SelfIllumMedium& medium, std::span<const SelfIllumSource> sources,
                       const VolumeShaderParams& params);

    /// Adds the light to `map`, which has the medium's size. False when aborted or out of memory.
    [[nodiscard]] bool illuminate(KUtils::Color* map, int threads, KUtils::ProgressCallback* progress);

    void doParallelJob(CDRUtils::Job& job) override;
    const char* getName() const override { return "MTCalcSelfIllumMap"; }

private:
    /// A worker's memory. All but `light` is back in its first state after every sector.
    struct Workspace {
        struct Column {
            int reach;   ///< Steps that its row must take even when dark, because a row nearer the axis was still lit.
            int written; ///< Cells of `scratch` to reset.
        };

        CDRUtils::CdrArray<KUtils::Color, int64_t, true> light;
        CDRUtils::CdrArray<float, int64_t> scratch; ///< What the rows carry, with the sector's axis running fastest.
        CDRUtils::CdrArray<Column, int64_t, true> columns;
    };

    template <SelfIllumSector Sector>
    struct Sweep;
    template <SelfIllumSector Sector, SelfIllumMode Mode>
    class Row;

    static constexpr float unreached(SelfIllumMode mode) { return mode == SelfIllumMode::Ramp ? -1.0f : 0.0f; }

    bool allocate(Workspace& workspace) const;

    // The kernels (kernels.cpp).

    void propagateCell(Workspace& workspace, const SelfIllumSource& source) const;

    template <SelfIllumSector Sector, SelfIllumMode Mode>
    void propagateSector(Workspace& workspace, const SelfIllumSource& source) const;

    /// Lights a column from `start` on. Answers the number of the last step that was bright enough, or 0.
    template <SelfIllumSector Sector, SelfIllumMode Mode>
    int propagateRow(const Sweep<Sector>& sweep, const SectorCell& start) const;

    /// Runs the rows of a line of columns, from that of `start` outwards. Answers how many.
    template <SelfIllumSector Sector, int StepU, int StepV>
    int propagateEdge(const Sweep<Sector>& sweep, SectorCell start) const;

    /// Lights the quadrant whose corner is `start`, and cleans up after itself.
    template <SelfIllumSector Sector, int StepU, int StepV, SelfIllumMode Mode>
    void propagateQuadrant(const Sweep<Sector>& sweep, const SectorCell& start) const;

    const SelfIllumMedium& medium_;
    std::span<const SelfIllumSource> sources_;
    SelfIllumMode mode_;
    ScatteringRamp ramp_;
    float rampScale_;
    int falloff_; ///< The power of the distance that light is divided by.
    float stopThreshold_;

    KUtils::Color* map_ = nullptr;
    CDRUtils::CdrArray<Workspace> workspaces_;
};
