// The innermost loop of the self-illumination map: one column of one sector of one source.
#pragma once

#include "precompute/self_illumination/propagation.h"

#include <bit>
#include <cmath>

/// e^x for x <= 0, within 4e-6 of its value and exact at 0. `expApprox` will not do: a row multiplies hundreds of
/// these.
inline float transmittanceOfDepth(float x)
{
    const float power = KUtils::clampSafe(x * std::numbers::log2e_v<float>, -126.0f, 0.0f);
    const int32_t whole = int32_t(power - 0.5f);
    const float y = (power - float(whole)) * std::numbers::ln2_v<float>;
    const float y2 = y * y;
    const float series = (1.0f + y) + y2 * ((1.0f / 2 + y * (1.0f / 6)) + y2 * (1.0f / 24 + y * (1.0f / 120)));
    return series * std::bit_cast<float>((whole + 127) << 23);
}

/// One source in one sector: the worker's memory and the medium's bounds in the sector's coordinates.
template <SelfIllumSector Sector>
struct MTCalcSelfIllumMap::Sweep {
    static constexpr SectorAxes kAxes{Sector};
    static constexpr int kStep = kAxes.step;

    Sweep(const MTCalcSelfIllumMap& job, Workspace& workspace, const SelfIllumSource& emitter)
        : workspace(workspace), color(emitter.color), source(kAxes.fromGrid(emitter.cell)),
          size(kAxes.fromGrid(job.medium_.size)), min(kAxes.fromGrid(job.medium_.region.min)),
          max(kAxes.fromGrid(job.medium_.region.max)), unreached(job.unreached(job.mode_))
    {}

    bool spansA(int a) const { return a >= min.a && a <= max.a; }
    bool spansU(int u) const { return u >= min.u && u <= max.u; }
    bool spansV(int v) const { return v >= min.v && v <= max.v; }

    /// Whether a cell is in the region along the axis, and along those across it that have a step.
    template <int StepU, int StepV>
    bool spans(const SectorCell& cell) const
    {
        return spansA(cell.a) && (StepU == 0 || spansU(cell.u)) && (StepV == 0 || spansV(cell.v));
    }

    Workspace::Column& column(int u, int v) const { return workspace.columns[u + int64_t(size.u) * v]; }

    /// A cell of a column that has its scratch, or of the unreached one.
    float* scratch(const SectorCell& cell) const
    {
        return &workspace.scratch[column(cell.u, cell.v).slot * workspace.columnLength + cell.a];
    }

    /// Gives the column of `cell` scratch of its own, in which every cell is unreached. False, and the workspace
    /// marked as overrun, when none is left; that cannot happen, for there is room for every row read again.
    bool claimScratch(const SectorCell& cell) const
    {
        Workspace::Column& claimed = column(cell.u, cell.v);
        if (claimed.slot == 0 && workspace.freeCount > 0)
            claimed.slot = workspace.freeSlots[--workspace.freeCount];
        workspace.overrun |= claimed.slot == 0;
        return claimed.slot != 0;
    }

    void raiseReach(int u, int v, int steps) const { column(u, v).reach = std::max(column(u, v).reach, steps); }

    /// Whether a column from that of `cell` outwards is still waiting for its row.
    template <int StepU, int StepV>
    bool hasReachFrom(SectorCell cell) const
    {
        for (; spans<StepU, StepV>(cell); cell.u += StepU, cell.v += StepV)
            if (column(cell.u, cell.v).reach > 0)
                return true;
        return false;
    }

    /// Undoes the row that began at `start`, and gives its scratch back.
    void resetRow(const SectorCell& start) const
    {
        const Workspace::Column row = std::exchange(column(start.u, start.v), {});
        if (row.slot == 0)
            return;
        float* const first = &workspace.scratch[row.slot * workspace.columnLength + start.a];
        std::fill_n(first - (kStep > 0 ? 0 : row.written - 1), row.written, unreached);
        workspace.freeSlots[workspace.freeCount++] = row.slot;
    }

    Workspace& workspace;
    KUtils::Color color;
    SectorCell source, size, min, max;
    float unreached;
};

/// The line from the source to a cell crosses the previous plane between four cells, which are finished by then: the
/// one behind it, and that one's neighbours towards the axis. A row blends their values and adds its own cell's smoke.
template <SelfIllumSector Sector, SelfIllumMode Mode>
class MTCalcSelfIllumMap::Row {
public:
    Row(const MTCalcSelfIllumMap& job, const Sweep<Sector>& sweep, const SectorCell& start)
        : job_(job), color_(sweep.color), reach_(sweep.column(start.u, start.v).reach),
          length_(1 + (kStep > 0 ? sweep.max.a - start.a : start.a - sweep.min.a)),
          threshold_(job.stopThreshold_ / color_.sum()), codes_(job.medium_.cellCodes[size_t(Sector)].data()),
          extinction_(job.medium_.extinction.data()), deposits_(sweep.workspace.deposits.data()), start_(start),
          firstCell_(cellIndex(job.medium_.size, kAxes.toGrid(start))), cell_(firstCell_),
          cellStride_(cellIndex(job.medium_.size, kAxes.toGrid({kStep, 0, 0}))), scratch_(sweep.scratch(start)),
          behind_(scratch_[-kStep]), a_(float(std::abs(start.a - sweep.source.a))),
          u_(float(std::abs(start.u - sweep.source.u))), v_(float(std::abs(start.v - sweep.source.v))),
          weight_((a_ - u_) * (a_ - v_)), weightU_(u_ * (a_ - v_)), weightV_((a_ - u_) * v_), weightUV_(u_ * v_),
          share_(1.0f / float(1 + (u_ == a_) + (v_ == a_)))
    {
        const int signU = (start.u > sweep.source.u) - (start.u < sweep.source.u);
        const int signV = (start.v > sweep.source.v) - (start.v < sweep.source.v);
        const auto inwards = [&](int u, int v) {
            return sweep.scratch({start.a, start.u - u, start.v - v}) - scratch_;
        };
        inwardsU_ = inwards(signU, 0);
        inwardsV_ = inwards(0, signV);
        inwardsUV_ = inwards(signU, signV);
        stopFlag_ = signU != 0 && signV != 0 ? CellCode::stopFlag(signU, signV) : 0;
    }

    [[gnu::always_inline]] void march()
    {
        while (steps < length_) {
            const int run = codes_[cell_] & CellCode::kRunMask;
            if (run == 0 && !lightCell())
                return;
            for (int i = 0; i < run; ++i)
                if (!crossEmptyCell())
                    return;
        }
    }

    /// Adds what the row deposited to the map.
    void addLight() const
    {
        for (int i = 0; i < depositCount_; ++i)
            job_.light_.add(firstCell_ + (deposits_[i].step - 1) * cellStride_, deposits_[i].light);
    }

    int steps = 0;
    int lastLit = 0;

private:
    static constexpr SectorAxes kAxes{Sector};
    static constexpr int kStep = kAxes.step;
    static constexpr bool kRamp = Mode == SelfIllumMode::Ramp;

    /// Like the next, false when the row ends.
    [[gnu::always_inline]] bool lightCell()
    {
        ++steps;
        const float inverseA = 1.0f / a_;
        const float distance = std::sqrt(distanceSqr());
        float value = interpolate(inverseA);
        if (const float extinction = extinction_[cell_]; extinction != 0.0f) {
            const float passed = transmittanceOfDepth(extinction * distance * inverseA);
            value = kRamp ? value + (1.0f - passed) : value * passed;
        }
        *scratch_ = value;

        if (kRamp && isBeyondRamp(value))
            return false;
        const KUtils::Color arriving = kRamp ? job_.ramp_(value * job_.rampScale_) * color_ : color_ * value;
        const KUtils::Color deposit = arriving * (share_ / falloff());
        if (deposit.sum() > job_.stopThreshold_) {
            lastLit = steps;
            deposits_[depositCount_++] = {steps, job_.light_.quantaOf(deposit)};
        } else if (steps > reach_) {
            return false;
        }
        advance(value);
        return true;
    }

    [[gnu::always_inline]] bool crossEmptyCell()
    {
        ++steps;
        const float value = interpolate(1.0f / a_);
        if constexpr (kRamp) {
            *scratch_ = value;
            if (isBeyondRamp(value))
                return false;
        }
        const float brightness = kRamp ? job_.ramp_(value * job_.rampScale_).sum() : value;
        if (brightness > threshold_ * falloff())
            lastLit = steps;
        else if (steps > reach_)
            return false;
        if (codes_[cell_] & stopFlag_)
            return false;
        if constexpr (!kRamp)
            *scratch_ = value;
        advance(value);
        return true;
    }

    /// Each step waits for `behind_`, so it comes last in the sum.
    [[gnu::always_inline]] float interpolate(float inverseA) const
    {
        const float* const plane = scratch_ - kStep;
        const float atU = plane[inwardsU_], atV = plane[inwardsV_], atUV = plane[inwardsUV_];
        if (!kRamp || std::min({atU, atV, atUV, behind_}) >= 0.0f)
            return (weightU_ * atU + weightV_ * atV + weightUV_ * atUV + weight_ * behind_) * (inverseA * inverseA);

        // An opacity sum that was never reached is unknown, not zero. One of the four always has been.
        float sum = 0.0f, weights = 0.0f;
        const auto add = [&](float weight, float value) {
            if (value >= 0.0f) {
                sum += weight * value;
                weights += weight;
            }
        };
        add(weightU_, atU);
        add(weightV_, atV);
        add(weightUV_, atUV);
        add(weight_, behind_);
        return sum / weights;
    }

    bool isBeyondRamp(float value) const { return !(value * job_.rampScale_ < float(ScatteringRamp::kSize)); }
    float distanceSqr() const { return a_ * a_ + (u_ * u_ + v_ * v_); }

    float falloff() const
    {
        return job_.falloff_ == 2 ? distanceSqr() : job_.falloff_ == 1 ? std::sqrt(distanceSqr()) : 1.0f;
    }

    void advance(float value)
    {
        behind_ = value;
        scratch_ += kStep;
        cell_ += cellStride_;
        weight_ += 2.0f * a_ + (1.0f - u_ - v_);
        weightU_ += u_;
        weightV_ += v_;
        a_ += 1.0f;
        share_ = 1.0f;
    }

    const MTCalcSelfIllumMap& job_;
    const KUtils::Color color_;
    const int reach_;
    const int length_;      ///< Steps to the end of the region.
    const float threshold_; ///< For a source of unit brightness.
    const uint16_t* const codes_;
    const float* const extinction_;
    Workspace::Deposit* const deposits_;
    int depositCount_ = 0;
    const SectorCell start_;

    const int64_t firstCell_;

    int64_t cell_;
    const int64_t cellStride_;
    float* scratch_;
    int64_t inwardsU_, inwardsV_, inwardsUV_; ///< In the scratch, to the next columns towards the axis.
    uint16_t stopFlag_;

    float behind_;
    float a_;           ///< Distance from the source along the axis,
    const float u_, v_; ///< and across it.
    /// Bilinear weights times a², which makes them whole numbers that can be stepped exactly.
    float weight_, weightU_, weightV_;
    const float weightUV_;
    float share_; ///< A row starts on the pyramid's surface, where up to three sectors light the same cell.
};
