#include "bench/harness.h"

#include "cdrutils/parallel.h"

#include <cmath>
#include <memory>

namespace {

/// About 10 ms of arithmetic on one thread.
constexpr std::int64_t kItems = 2'150'000;

double timePass(int threads)
{
    CDRUtils::LambdaPass pass("Scaling", [](CDRUtils::Job& job) {
        float sum = 0;
        for (const std::int64_t i : job.items())
            sum += std::exp(-std::sqrt(static_cast<float>(i) * 1e-5f)) * std::sin(static_cast<float>(i & 63));
        benchmark::DoNotOptimize(sum);
    });
    pass.initThreads(threads);
    pass.splitWork(kItems);
    return Bench::time([&] { pass.run(); });
}

Bench::Result parallelScaling()
{
    const std::unique_ptr<KUtils::ThreadManager> pool(KUtils::createWinThreadManager());
    CDRUtils::setGlobalThreadManager(pool.get());
    const Bench::Result result = Bench::milliseconds(timePass(8), timePass(1));
    CDRUtils::releaseGlobalThreadManager();
    return result;
}

const Bench::Registration registered[] = {{"parallel-scaling", parallelScaling}};

} // namespace
