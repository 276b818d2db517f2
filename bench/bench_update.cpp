// A whole update (the removal pass over the old release, the adding pass of
// the new one, the commit) against `cp --preserve=timestamps` of the same
// files followed by `sync -f` of their file system, side by side in each
// iteration: a release of 2,000 files of 4 KiB and one of a single 1 GiB
// file. Both replace the same old release in a folder of the same file
// system, set up together, so that the page cache and the free memory are
// in the same state for both. The update's durability (one flush of the
// file system) is part of its time, as the same flush is part of cp's.
//
// Counters: seconds and processor seconds of each, and the update's as a
// ratio of cp's.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apup/update/update_program.h"
#include "apup/update/volume_table.h"
#include "host/config/config.h"

namespace {

namespace fs = std::filesystem;
using seconds = std::chrono::duration<double>;

// Every prompt answered with "go on", one diskette per pass.
class bench_dialog final : public apup::update_dialog {
  public:
    void show_pass(apup::update_pass, std::string_view) override {}
    apup::prompt_answer ask_to_continue(apup::update_prompt, char, int) override {
        return apup::prompt_answer::proceed;
    }
    bool enter_drive_path(std::string& path) override {
        path = "A:";
        return true;
    }
    bool more_diskettes() override { return false; }
    void show_error(apup::update_error, std::string_view) override { failed = true; }
    void show_file(std::string_view) override {}
    void close_file_box() override {}
    void pause() override {}
    bool failed = false;
};

struct bench_network {
    std::string root;
    bench_network() {
        root = (fs::temp_directory_path() / "zepupdate-XXXXXX").string();
        if (mkdtemp(root.data()) == nullptr) std::abort();
        fs::create_directories(root + "/server");
        std::ofstream(root + "/zepnet.toml")
            << "[[volume]]\nname = \"SYS\"\npath = \"" << root << "/server\"\n"
            << "[drives]\nP = 'SYS:\\'\n";
        setenv("ZEPNET", (root + "/zepnet.toml").c_str(), 1);
    }
    ~bench_network() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void write_file(const std::string& path, std::size_t size) {
    static const std::vector<char> block(1 << 20, 'x');
    std::ofstream out(path, std::ios::binary);
    for (std::size_t done = 0; done < size; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
}

double processor_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void run_or_fail(benchmark::State& state, const std::string& command) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
}

// The release `files` files of `size` bytes: on the server as the old one,
// on the diskette as the new one.
void compare(benchmark::State& state, int files, std::size_t size) {
    bench_network net;
    const std::string disk = net.root + "/disk";
    const std::string program = net.root + "/server/APP";
    const std::string cp_dir = net.root + "/cp";
    fs::create_directories(disk);
    for (int i = 0; i < files; ++i) write_file(disk + "/F" + std::to_string(i) + ".DAT", size);
    std::ofstream(net.root + "/zepnet.toml", std::ios::app) << "A = \"" << disk << "\"\n";
    std::string error;
    if (!host::load_network_config(error)) std::abort();
    const apup::volume_table volumes = apup::read_volume_table();
    const std::vector<std::string> filter;
    const apup::update_request request{"APP", "  App^x^P:\\APP", volumes, filter, ""};

    double ours = 0, ours_cpu = 0, cp = 0, cp_cpu = 0;
    const auto cp_round = [&](double& wall, double& cpu) {
        const double cpu_before = processor_seconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        run_or_fail(state,
                    "cp --preserve=timestamps " + disk + "/* " + cp_dir + " && sync -f " + cp_dir);
        wall += seconds(std::chrono::steady_clock::now() - start).count();
        cpu += processor_seconds(RUSAGE_CHILDREN) - cpu_before;
    };
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(program);
        fs::remove_all(cp_dir);
        run_or_fail(state, "cp -r " + disk + " " + program + " && : > " + program +
                               "/EXTRAS.ZEP && cp -r " + disk + " " + cp_dir + " && sync");
        state.ResumeTiming();

        // Each goes first in every other round, so neither gains from the
        // page cache or the writeback the other left.
        const bool cp_first = state.iterations() % 2 == 1;
        if (cp_first) cp_round(cp, cp_cpu);
        const double cpu_before = processor_seconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        bench_dialog dialog;
        apup::update_outcome outcome;
        apup::update_program(request, dialog, outcome);
        const double t_ours = seconds(std::chrono::steady_clock::now() - start).count();
        if (dialog.failed) state.SkipWithError("the update failed");
        ours_cpu += processor_seconds(RUSAGE_SELF) - cpu_before;
        if (!cp_first) cp_round(cp, cp_cpu);
        state.SetIterationTime(t_ours);
        ours += t_ours;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["update_s"] = ours / n;
    state.counters["cp_sync_s"] = cp / n;
    state.counters["ratio_to_cp_sync"] = ours / cp;
    state.counters["update_cpu_s"] = ours_cpu / n;
    state.counters["cp_cpu_s"] = cp_cpu / n;
    state.counters["cpu_ratio_to_cp"] = ours_cpu / cp_cpu;
}

void BM_update_2000_small_files(benchmark::State& state) {
    compare(state, 2000, 4096);
}
BENCHMARK(BM_update_2000_small_files)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

void BM_update_one_gib_file(benchmark::State& state) {
    compare(state, 1, std::size_t{1} << 30);
}
BENCHMARK(BM_update_one_gib_file)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
