// One uncontended wait+signal of a network semaphore against a POSIX
// sem_wait+sem_post, side by side; prints the ratio of their times.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <semaphore.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "host/config/config.h"
#include "host/shell/shell.h"

namespace {

void zep_wait_signal(benchmark::State& state) {
    // mkdtemp writes the chosen name over the XXXXXX in root itself, so root then names the new
    // folder that becomes volume SYS.
    std::string root = (std::filesystem::temp_directory_path() / "zepsem-XXXXXX").string();
    if (!mkdtemp(root.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    host::network_config cfg;
    cfg.volumes.push_back({"SYS", root});
    host::set_config(cfg);
    std::uint32_t h = 0;
    // Opened with one unit: the wait takes it and the signal gives it back, so each pass starts
    // from 1 again.
    if (host::semaphore_open("BENCH", 1, h) != host::shell_ok) {
        state.SkipWithError("semaphore_open failed");
        return;
    }
    for (auto _ : state) {
        if (host::semaphore_wait(h, 0) != host::shell_ok ||
            host::semaphore_signal(h) != host::shell_ok) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("wait or signal failed");
            break;
        }
    }
    if (host::semaphore_close(h) != host::shell_ok) state.SkipWithError("close failed");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(zep_wait_signal);

void posix_wait_post(benchmark::State& state) {
    const std::string name = "/zep-bench-" + std::to_string(getpid());
    // O_EXCL refuses a semaphore left under this name, whose count would be unknown; the starting
    // count of 1 keeps sem_wait from blocking.
    sem_t* sem = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 1);
    if (sem == SEM_FAILED) {
        state.SkipWithError("sem_open failed");
        return;
    }
    for (auto _ : state) {
        sem_wait(sem);
        sem_post(sem);
    }
    sem_close(sem);
    // A named semaphore stays in the system until it is unlinked, even after the process ends.
    sem_unlink(name.c_str());
}
BENCHMARK(posix_wait_post);

// Console output as usual, and the ratio of the two at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto zep = seconds_.find("zep_wait_signal");
        const auto posix = seconds_.find("posix_wait_post");
        // A time is missing when its benchmark failed or was filtered out; then no ratio is
        // printed. With 5,000 ns against 50 ns it prints 100.0.
        if (zep != seconds_.end() && posix != seconds_.end() && posix->second > 0)
            std::printf("semaphore wait+signal / sem_wait+sem_post: %.1f\n",
                        zep->second / posix->second);
    }

  private:
    // Time per iteration by benchmark name, in the run's own unit (nanoseconds by default); a
    // repeated name keeps the last value.
    std::map<std::string, double> seconds_;
};

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the runs go to ratio_reporter.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
