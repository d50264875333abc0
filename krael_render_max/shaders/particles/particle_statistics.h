#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/// How much work the render threads have done on a shader, for its log.
class ParticleStatistics {
public:
    enum Counter { kSteps, kPoints, kCounterCount };

    void add(Counter counter, bool colorRay, int threadIndex, uint32_t amount)
    {
        shards_[uint32_t(threadIndex) % shards_.size()].counts[counter][colorRay].fetch_add(amount,
                                                                                            std::memory_order_relaxed);
    }

    /// The total of all threads, which starts again from 0.
    uint32_t take(Counter counter, bool colorRay)
    {
        uint32_t total = 0;
        for (Shard& shard : shards_)
            total += shard.counts[counter][colorRay].exchange(0, std::memory_order_relaxed);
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
