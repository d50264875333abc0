/*
 * Runs the benchmark named on the command line and prints its result next to a reference's.
 * Registration objects in the benchmark files fill one list before main() starts, and main() walks
 * it to find the function to call. Those functions can get their numbers from time() and
 * timeInTurn(), which run the work under Google Benchmark, or from peakMemory(), which reads the
 * kernel's counters.
 */
#include "bench/harness.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Bench {
namespace {

struct Entry {
    std::string name;
    Result (*measure)();
};

std::vector<Entry>& entries()
{
    // A local static is built on first use, so registrations can append to it whatever order the
    // files' globals are initialised in.
    static std::vector<Entry> all;
    return all;
}

class BestTime : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the library also reports aggregates such as the mean, which are skipped
        // here. The time covers all iterations of a run: 0.12 s over 40 iterations counts as 3 ms.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds = std::min(seconds, run.real_accumulated_time / double(run.iterations));
    }

    double seconds = std::numeric_limits<double>::infinity();
};

double processStatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    // A line such as "VmRSS: 2048 kB" gives 2,097,152: the conversion skips the blanks and stops
    // before the unit.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key))
            return std::stod(line.substr(key.size())) * 1024;
    throw std::runtime_error("/proc/self/status has no " + key);
}

} // namespace

Registration::Registration(const char* name, Result (*measure)())
{
    entries().push_back({name, measure});
}

double time(const std::function<void()>& work, int repetitions)
{
    const auto loop = [&](benchmark::State& state) {
        while (state.KeepRunning())
            work();
    };
    benchmark::RegisterBenchmark("work", loop)->UseRealTime()->MinTime(0.1)->Repetitions(repetitions);
    BestTime best;
    benchmark::RunSpecifiedBenchmarks(&best, "all");
    // Without this the next call would also run this work, whose references are gone by then.
    benchmark::ClearRegisteredBenchmarks();
    return best.seconds;
}

std::pair<double, double> timeInTurn(const std::function<void()>& ours, const std::function<void()>& reference,
                                     int repetitions)
{
    std::pair best(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
    // Each side first runs once untimed, so that it starts warm although the other has just run.
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        ours();
        best.first = std::min(best.first, time(ours, 1));
        reference();
        best.second = std::min(best.second, time(reference, 1));
    }
    return best;
}

double peakMemory(const std::function<void()>& work)
{
    malloc_trim(0); // Freed but still resident pages would hide new allocations.
    constexpr int kResetPeak = 5;
    // Sets the peak, VmHWM, back to the current size. The temporary stream closes at the end of
    // the statement, so the write is done before the next reading.
    std::ofstream("/proc/self/clear_refs") << kResetPeak;
    const double before = processStatusBytes("VmRSS:");
    work();
    return processStatusBytes("VmHWM:") - before;
}

fs::path binDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

const fs::path& scratchDir()
{
    static const struct Folder {
        Folder() { fs::create_directories(path); }
        ~Folder() { fs::remove_all(path); }
        // The process id keeps two runs at the same time out of each other's folder.
        fs::path path = binDir().parent_path() / "tmp" / ("bench" + std::to_string(getpid()));
    } folder;
    return folder.path;
}

} // namespace Bench

/// With a name, runs that benchmark; without, lists the names. A benchmark that cannot measure fails the program.
int main(int argc, char** argv)
{
    for (const auto& [name, measure] : Bench::entries()) {
        if (argc < 2) {
            std::puts(name.c_str());
        } else if (name == argv[1]) {
            try {
                const auto [ours, reference, unit] = measure();
                std::printf("%-18s ours %9.2f %-2s   reference %9.2f %-2s   %.3f\n", name.c_str(), ours, unit,
                            reference, unit, ours / reference);
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.what());
                return 1;
            }
        }
    }
}
