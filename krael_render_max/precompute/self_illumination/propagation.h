#pragma once

#include "cdrutils/parallel.h"
#include "precompute/self_illumination/light_sum.h"
#include "precompute/self_illumination/medium.h"
#include "precompute/self_illumination/scattering_ramp.h"
#include "volume/volume_shader_params.h"

#include <atomic>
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
/// The workers take turns at the sources and add their light into one `LightSum`, whose total is the same on
/// every run and on any number of threads. Besides it, a worker keeps only the columns that its rows still read, so
/// the memory of the pass hardly grows with the number of threads.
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
    /// A worker's memory, back in its first state after every sector.
    struct Workspace {
        struct Column {
            int reach;   ///< Steps that its row must take even when dark, because a row nearer the axis was still lit.
            int written; ///< Cells of its scratch column to reset.
            int slot;    ///< Its scratch column; 0, which is never written, until its row runs.
        };

        /// What the rows carry: columns of the longest axis that rows take and give back, with the sector's axis
        /// running fastest. Only the rows of two steps across a quadrant and the lines through the source are kept
        /// at once, since nothing further back is read again.
        CDRUtils::CdrArray<float, int64_t> scratch;
        int64_t columnLength = 0;
        CDRUtils::CdrArray<int, int64_t> freeSlots; ///< A stack, `freeCount` high.
        int64_t freeCount = 0;
        bool overrun = false; ///< A row found no scratch, and the light is incomplete.

        /// What the row that is running leaves in the cells of its `step`s (1 is its first), for `light_`.
        struct Deposit {
            int step;
            LightSum::Quanta light;
        };
        CDRUtils::CdrArray<Deposit, int64_t> deposits; ///< As long as the scratch columns.
        CDRUtils::CdrArray<Column, int64_t, true> columns;
    };

    /// The rows of one step across a quadrant: its diagonal column and the walks from it. Cleaned up once the next
    /// step has read them.
    struct QuadrantStep {
        SectorCell start;
        int rowsU, rowsV;
    };

    template <SelfIllumSector Sector>
    struct Sweep;
    template <SelfIllumSector Sector, SelfIllumMode Mode>
    class Row;

    static constexpr float unreached(SelfIllumMode mode) { return mode == SelfIllumMode::Ramp ? -1.0f : 0.0f; }

    bool allocate(Workspace& workspace) const;
    KUtils::Color mostLightInACell() const;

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

    /// Lights the quadrant whose corner is `start`, and cleans up after `previous` and itself.
    template <SelfIllumSector Sector, int StepU, int StepV, SelfIllumMode Mode>
    void propagateQuadrant(const Sweep<Sector>& sweep, const SectorCell& start, const QuadrantStep* previous) const;

    template <SelfIllumSector Sector, int StepU, int StepV>
    static void resetStep(const Sweep<Sector>& sweep, const QuadrantStep& step);

    const SelfIllumMedium& medium_;
    std::span<const SelfIllumSource> sources_;
    SelfIllumMode mode_;
    ScatteringRamp ramp_;
    float rampScale_;
    int falloff_; ///< The power of the distance that light is divided by.
    float stopThreshold_;

    KUtils::Color* map_ = nullptr;
    mutable LightSum light_;            ///< The one thing that the kernels change outside their worker's memory.
    std::atomic<int64_t> nextClaim_{0}; ///< The workers' next turn at the sources.
    CDRUtils::CdrArray<Workspace> workspaces_;
};
