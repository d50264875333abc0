#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <utility>

/// Each benchmark measures our code and a reference on the same data in the same run:
///
///     Bench::Result decode() { return Bench::milliseconds(Bench::time(ours), Bench::time(zlib)); }
///     const Bench::Registration registered[] = {{"decode", decode}};
namespace Bench {

struct Result {
    double ours;
    double reference;
    const char* unit;
};

struct Registration {
    Registration(const char* name, Result (*measure)());
};

/// Wall-clock seconds for one call of `work`: the best of `repetitions` measurements.
double time(const std::function<void()>& work, int repetitions = 5);

/// Seconds for one call of each of `ours` and `reference`, measured as time() measures, but one repetition of each
/// in turn, each after a call that is not timed, so that a machine whose speed drifts during the run favours neither
/// side.
std::pair<double, double> timeInTurn(const std::function<void()>& ours, const std::function<void()>& reference,
                                     int repetitions = 5);

/// By how many bytes the resident memory of the process rises, at its peak, while `work` runs.
double peakMemory(const std::function<void()>& work);

/// An empty folder inside the build folder, removed when the program ends.
const std::filesystem::path& scratchDir();

/// The folder of the running program and of the loadable libraries.
std::filesystem::path binDir();

inline Result milliseconds(double ourSeconds, double referenceSeconds)
{
    return {ourSeconds * 1e3, referenceSeconds * 1e3, "ms"};
}

inline Result nanosecondsEach(double ourSeconds, double referenceSeconds, double count)
{
    return {ourSeconds * 1e9 / count, referenceSeconds * 1e9 / count, "ns"};
}

inline Result megabytes(double ourBytes, double referenceBytes)
{
    return {ourBytes / (1 << 20), referenceBytes / (1 << 20), "MB"};
}

} // namespace Bench
