// Semaphore wait+signal against a raw byte-range lock round trip (lock and
// unlock one byte) on the same folder, side by side. The folder is
// $ZEP_BENCH_FOLDER (a network mount: the network test bed runs this on each
// workstation over NFS and SMB), else a new temporary folder. Also one
// examine of a semaphore with one unit held elsewhere, which asks the file
// server about ranges rather than single bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/config/config.h"
#include "host/shell/shell.h"

namespace {

// The folder under test, made once per run.
const std::string& bench_folder() {
    static const std::string folder = [] {
        const char* given = std::getenv("ZEP_BENCH_FOLDER");
        std::string root =
            given && *given ? std::string(given) + "/zepbench-XXXXXX"
                            : (std::filesystem::temp_directory_path() / "zepbench-XXXXXX").string();
        return mkdtemp(root.data()) ? root : std::string();
    }();
    return folder;
}

bool use_folder(benchmark::State& state) {
    if (bench_folder().empty()) {
        state.SkipWithError("cannot make the benchmark folder");
        return false;
    }
    host::network_config cfg;
    cfg.volumes.push_back({"SYS", bench_folder()});
    host::set_config(cfg);
    return true;
}

void semaphore_wait_signal(benchmark::State& state) {
    if (!use_folder(state)) return;
    std::uint32_t h = 0;
    if (host::semaphore_open("BENCHMOUNT", 1, h) != host::shell_ok) {
        state.SkipWithError("semaphore_open failed");
        return;
    }
    for (auto _ : state) {
        if (host::semaphore_wait(h, 0) != host::shell_ok ||
            host::semaphore_signal(h) != host::shell_ok) {
            state.SkipWithError("wait or signal failed");
            break;
        }
    }
    if (host::semaphore_close(h) != host::shell_ok) state.SkipWithError("close failed");
}
BENCHMARK(semaphore_wait_signal)->UseRealTime();

void raw_lock_round_trip(benchmark::State& state) {
    if (!use_folder(state)) return;
    const std::string path = bench_folder() + "/RAWLOCK";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot open the lock file");
        return;
    }
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x100000;
    lock.l_len = 1;
    for (auto _ : state) {
        lock.l_type = F_WRLCK;
        const bool locked = fcntl(fd, F_OFD_SETLK, &lock) == 0;
        lock.l_type = F_UNLCK;
        if (!locked || fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            state.SkipWithError("lock or unlock failed");
            break;
        }
    }
    close(fd);
}
BENCHMARK(raw_lock_round_trip)->UseRealTime();

void semaphore_examine(benchmark::State& state) {
    if (!use_folder(state)) return;
    std::uint32_t holder = 0, h = 0;
    if (host::semaphore_open("BENCHEXAMINE", 5, holder) != host::shell_ok ||
        host::semaphore_wait(holder, 0) != host::shell_ok ||
        host::semaphore_open("BENCHEXAMINE", 5, h) != host::shell_ok) {
        state.SkipWithError("semaphore set-up failed");
        return;
    }
    for (auto _ : state) {
        int value = 0, opens = 0;
        if (host::semaphore_examine(h, value, opens) != host::shell_ok || value != 4 ||
            opens != 2) {
            state.SkipWithError("examine gave a wrong count");
            break;
        }
    }
    static_cast<void>(host::semaphore_close(h));
    static_cast<void>(host::semaphore_close(holder));
}
BENCHMARK(semaphore_examine)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
