#pragma once

#include "cdrutils/array.h"
#include "cdrutils/parallel.h"
#include "kutils/box.h"

#include <span>

/// Bounds the positions of a particle system, leaving out those that an unstable simulation has thrown far away.
class MTComputeParticlesBbox final : public CDRUtils::CdrParallel {
public:
    /// Widens `bounds` by the positions and counts those left out in `rejected`. False when memory runs out.
    bool widen(KUtils::Box& bounds, std::span<const KUtils::Vector> positions, int& rejected);

    void doParallelJob(CDRUtils::Job& job) override;
    const char* getName() const override { return "MTComputeParticlesBbox"; }

private:
    struct Share {
        KUtils::Box bounds;
        int rejected;
    };

    std::span<const KUtils::Vector> positions_;
    CDRUtils::CdrArray<Share> shares_; ///< One for each job.
};
