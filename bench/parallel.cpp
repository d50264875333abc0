/*
 * Times the same sum over 2,150,000 items on eight threads and on one, so that perfect scaling
 * would print a ratio of 0.125.
 */
#include "bench/harness.h"

#include "cdrutils/parallel.h"

#include <cmath>
#include <memory>

namespace {

/// About 20 to 30 ms of arithmetic on one thread.
constexpr std::int64_t kItems = 2'150'000;

void sumItems(CDRUtils::Job& job)
{
    float sum = 0;
    for (const std::int64_t i : job.items())
        sum += std::exp(-std::sqrt(static_cast<float>(i) * 1e-5f)) * std::sin(static_cast<float>(i & 63));
    // The partial sums are not added up; using each keeps the compiler from dropping the loop.
    benchmark::DoNotOptimize(sum);
}

using Pass = CDRUtils::LambdaPass<void (*)(CDRUtils::Job&)>;

Bench::Result parallelScaling()
{
    const std::unique_ptr<KUtils::ThreadManager> pool(KUtils::createWinThreadManager());
    CDRUtils::setGlobalThreadManager(pool.get());
    std::pair<double, double> seconds;
    {
        Pass eight("Scaling", sumItems);
        Pass one("Scaling", sumItems);
        eight.initThreads(8);
        one.initThreads(1);
        eight.splitWork(kItems);
        one.splitWork(kItems);
        seconds = Bench::timeInTurn([&] { eight.run(); }, [&] { one.run(); });
    }
    // The block above has destroyed both passes by now, so neither is left to use the pool.
    CDRUtils::releaseGlobalThreadManager();
    return Bench::milliseconds(seconds.first, seconds.second);
}

const Bench::Registration registered[] = {{"parallel-scaling", parallelScaling}};

} // namespace
