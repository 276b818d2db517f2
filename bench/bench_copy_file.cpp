// copy_file against `cp --preserve=timestamps`, side by side in each
// iteration, on one 1 GiB file and on 2,000 files of 4 KiB. copy_file
// flushes every file to the medium before it renames it into place; `cp`
// does not, so it is timed twice: alone, and followed by `sync` of what it
// wrote, which is what the flush costs it.
//
// Counters: seconds of each, and copy_file's time as a ratio of each.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apup/update/copy_file.h"
#include "host/config/config.h"

namespace {

namespace fs = std::filesystem;
using seconds = std::chrono::duration<double>;

constexpr std::size_t big_size = std::size_t{1} << 30;
constexpr int small_files = 2000;
constexpr std::size_t small_size = 4096;

struct bench_network {
    std::string root;
    bench_network() {
        root = (fs::temp_directory_path() / "zepcopy-XXXXXX").string();
        if (mkdtemp(root.data()) == nullptr) std::abort();
        for (const char* dir :
             {"/disk/BIG", "/disk/SMALL", "/server/BIG", "/server/SMALL", "/cp/BIG", "/cp/SMALL"})
            fs::create_directories(root + dir);
        std::ofstream(root + "/zepnet.toml")
            << "[[volume]]\nname = \"SYS\"\npath = \"" << root << "/server\"\n"
            << "[drives]\nA = \"" << root << "/disk\"\n";
        setenv("ZEPNET", (root + "/zepnet.toml").c_str(), 1);
        std::string error;
        if (!host::load_network_config(error)) std::abort();
        std::vector<char> block(1 << 20, 'x');
        std::ofstream big(root + "/disk/BIG/BIG.DAT", std::ios::binary);
        for (std::size_t done = 0; done < big_size; done += block.size())
            big.write(block.data(), static_cast<std::streamsize>(block.size()));
        for (int i = 0; i < small_files; ++i) {
            std::ofstream(root + "/disk/SMALL/F" + std::to_string(i) + ".DAT", std::ios::binary)
                .write(block.data(), small_size);
        }
    }
    ~bench_network() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

bench_network& network() {
    static bench_network net;
    return net;
}

template <typename F>
double timed(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return seconds(std::chrono::steady_clock::now() - start).count();
}

void run_or_fail(benchmark::State& state, const std::string& command) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
}

// One side-by-side round: `names` copied by copy_file from A:\<dir>\ to
// SYS:\<dir>\, and by cp from the same folder to cp/<dir>.
void compare(benchmark::State& state, const std::string& dir,
             const std::vector<std::string>& names) {
    bench_network& net = network();
    const std::string from = net.root + "/disk/" + dir + "/";
    const std::string to = net.root + "/cp/" + dir + "/";
    double ours = 0, cp = 0, cp_sync = 0;
    for (auto _ : state) {
        const double t_ours = timed([&] {
            for (const std::string& name : names) {
                bool replaced = false;
                if (apup::copy_file("A:\\" + dir + "\\" + name, "SYS:\\" + dir + "\\" + name,
                                    replaced) != sys::data_ok)
                    state.SkipWithError("copy_file failed");
            }
        });
        const std::string cp_command = "cp --preserve=timestamps " + from + "* " + to;
        const double t_cp = timed([&] { run_or_fail(state, cp_command); });
        run_or_fail(state, "rm -f " + to + "*");
        const double t_cp_sync = timed([&] {
            run_or_fail(state, cp_command);
            run_or_fail(state, "sync " + to + "*");
        });
        run_or_fail(state, "rm -f " + to + "*");
        state.SetIterationTime(t_ours);
        ours += t_ours;
        cp += t_cp;
        cp_sync += t_cp_sync;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["copy_file_s"] = ours / n;
    state.counters["cp_s"] = cp / n;
    state.counters["cp_sync_s"] = cp_sync / n;
    state.counters["ratio_to_cp"] = ours / cp;
    state.counters["ratio_to_cp_sync"] = ours / cp_sync;
}

void BM_copy_one_gib_file(benchmark::State& state) {
    compare(state, "BIG", {"BIG.DAT"});
}
BENCHMARK(BM_copy_one_gib_file)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_copy_2000_small_files(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < small_files; ++i) names.push_back("F" + std::to_string(i) + ".DAT");
    compare(state, "SMALL", names);
}
BENCHMARK(BM_copy_2000_small_files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
