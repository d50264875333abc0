// The one grid that every worker of the self-illumination pass adds its light into.
#pragma once

#include "cdrutils/array.h"
#include "kutils/color.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

/// Each channel of a cell counts whole quanta in 64 bits. Whole numbers add up to the same in any order, so the
/// sum depends neither on how the sources were shared out nor on how many threads shared them, and no addition is
/// lost when two threads meet at one cell. The quantum is 2^-61 of the most that a cell can receive, far below what
/// a float of the result can tell apart; light of either sign is counted alike.
class LightSum {
public:
    using Quanta = std::array<int64_t, 3>;

    /// `most` is at least the sum of the sizes of all deposits into one cell, per channel, so that the counts hold
    /// any partial sum of them, of either sign. False without memory.
    [[nodiscard]] bool allocate(int64_t cells, const KUtils::Color& most)
    {
        for (int channel = 0; channel < 3; ++channel) {
            const double bound = std::min<double>(most[channel], std::numeric_limits<float>::max());
            quantaPerUnit_[channel] = bound > 0.0 ? kFullScale / bound : 0.0;
            unitsPerQuantum_[channel] = bound / kFullScale;
        }
        return counts_.setExactSize(cells);
    }

    void clear() { counts_.clear(); }

    Quanta quantaOf(const KUtils::Color& light) const
    {
        return {std::llrint(double(light.r) * quantaPerUnit_[0]), std::llrint(double(light.g) * quantaPerUnit_[1]),
                std::llrint(double(light.b) * quantaPerUnit_[2])};
    }

    /// Safe on any number of threads at once.
    void add(int64_t cell, const Quanta& light)
    {
        Quanta& counts = counts_[cell];
        for (int channel = 0; channel < 3; ++channel)
            std::atomic_ref(counts[channel]).fetch_add(light[channel], std::memory_order_relaxed);
    }

    /// Once every thread has finished adding.
    KUtils::Color at(int64_t cell) const
    {
        const Quanta& counts = counts_[cell];
        return {float(double(counts[0]) * unitsPerQuantum_[0]), float(double(counts[1]) * unitsPerQuantum_[1]),
                float(double(counts[2]) * unitsPerQuantum_[2])};
    }

private:
    /// A quarter of the range, for the rounding of the deposits and of the bound.
    static constexpr double kFullScale = 0x1p61;

    CDRUtils::CdrArray<Quanta, int64_t, true> counts_;
    std::array<double, 3> quantaPerUnit_{};
    std::array<double, 3> unitsPerQuantum_{};
};
