#pragma once

#include "tpsdk/random.h"

/// An operator's random numbers: seeded when a simulation starts, and running on from step to step.
class SeededRandom {
public:
    void restart() { needsSeed_ = true; }
    bool needsSeed() const { return needsSeed_; }

    void seed(int seed)
    {
        generator_.srand48(seed);
        needsSeed_ = false;
    }

    /// In [0, 1).
    float next() { return generator_.drand48(); }

private:
    TP_Random48 generator_;
    bool needsSeed_ = true;
};
