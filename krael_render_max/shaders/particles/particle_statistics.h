#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/// How much work the render threads have done on a shader since its particles were last placed in a tree, for its
/// log. Each count is kept apart for shadow rays and for rays that see colour.
class ParticleStatistics {
public:
    /// Cycles are reported beside the others but never counted.
    enum Counter { kSteps, kPoints, kCycles, kCounterCount };

    /// The counts until the first tree is built, as existing logs show them. Those of a shader that never builds one,
    /// such as fog, mean nothing.
    static constexpr uint32_t kNeverReset = 0xFFFFFFFF;

    ParticleStatistics() { reset(kNeverReset); }

    void add(Counter counter, bool colorRay, int threadIndex, uint32_t amount)
    {
        shards_[uint32_t(threadIndex) % shards_.size()].counts[counter][colorRay].fetch_add(amount,
                                                                                            std::memory_order_relaxed);
    }

    /// Sets every count to `value`. Not while render threads count.
    void reset(uint32_t value)
    {
        for (Shard& shard : shards_)
            for (auto& pair : shard.counts)
                for (std::atomic<uint32_t>& count : pair)
                    count.store(&shard == shards_.data() ? value : 0, std::memory_order_relaxed);
    }

    /// The total of all threads, modulo 2^32 as a single counter would wrap.
    uint32_t total(Counter counter, bool colorRay) const
    {
        uint32_t total = 0;
        for (const Shard& shard : shards_)
            total += shard.counts[counter][colorRay].load(std::memory_order_relaxed);
        return total;
    }

private:
    /// Threads that counted in one cache line would fight over it at every step.
    struct Shard {
        std::atomic<uint32_t> counts[kCounterCount][2]{};
        char separation[64];
    };

    std::array<Shard, 64> shards_;
};
