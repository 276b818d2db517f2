// Reading a 400-entry catalogue (under its readers-writer lock, and through
// read_line alone) against the limit: the same file read with one read.
// Counters: the read and seek system calls per line, counted by wrapping the
// C library's calls.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apup/data/catalogue.h"
#include "host/config/config.h"
#include "host/dos/dos_file.h"
#include "sys/line_file.h"

using namespace apup;
using namespace sys;

namespace {

// Raised by the read and lseek wrappers below and zeroed by each benchmark before its loop. A
// plain long is enough while the benchmarks run on one thread.
long file_calls = 0;  // read and lseek calls since the last reset

template <typename F>
F next_symbol(const char* name) {
    // RTLD_NEXT looks past this program's own definition to the next one, the C library's; a
    // normal lookup would find the wrapper again and recurse.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

constexpr int entries = 400;
// Each entry takes two lines: the program id, then its description.
constexpr int lines = entries * 2;
const char* const catalogue_path = "SYS:\\ALLITEMS.ZEP";

// A temporary network with volume SYS holding a catalogue of 400 entries
// of typical length (about 70 characters a description).
struct bench_network {
    std::string root;
    std::size_t file_size = 0;

    bench_network() {
        namespace fs = std::filesystem;
        root = (fs::temp_directory_path() / "zepbench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so root holds the real folder name from here on.
        if (mkdtemp(root.data()) == nullptr) std::abort();
        fs::create_directories(root + "/sys");
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // load_network_config needs it.
        std::ofstream(root + "/zepnet.toml")
            << "[[volume]]\nname = \"SYS\"\npath = \"" << root << "/sys\"\n";
        setenv("ZEPNET", (root + "/zepnet.toml").c_str(), 1);
        std::string error;
        if (!host::load_network_config(error)) std::abort();
        std::string text;
        for (int i = 0; i < entries; ++i) {
            text += "PROG" + std::to_string(i) + "\r\n  Courseware program number " +
                    std::to_string(i) + "^grade 1-6^W:\\APPS\\COURSE\\PROG" + std::to_string(i) +
                    "\r\n";
        }
        std::ofstream(root + "/sys/ALLITEMS.ZEP", std::ios::binary) << text;
        file_size = text.size();
    }
    ~bench_network() {
        // The error_code form reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

bench_network& network() {
    // Built on the first call, shared by the benchmarks and removed at program exit.
    static bench_network net;
    return net;
}

void report_calls(benchmark::State& state) {
    // Averages over iterations and lines: 1600 calls in 10 iterations of 800 lines give 0.2.
    state.counters["file_calls_per_line"] = benchmark::Counter(
        static_cast<double>(file_calls) / static_cast<double>(state.iterations() * lines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(network().file_size));
}

void BM_read_catalogue(benchmark::State& state) {
    network();
    catalogue read;
    file_calls = 0;
    for (auto _ : state) {
        if (read_catalogue(catalogue_path, catalogue_capacity, read) != sys::data_ok ||
            read.size() != static_cast<std::size_t>(entries)) {
            state.SkipWithError("read_catalogue failed");
            break;
        }
    }
    report_calls(state);
}
BENCHMARK(BM_read_catalogue);

void BM_read_lines(benchmark::State& state) {
    network();
    char line[line_maximum + 1];
    file_calls = 0;
    for (auto _ : state) {
        line_file file;
        std::uint32_t remaining = 0;
        if (open_line_file(catalogue_path, file, remaining) != sys::data_ok) {
            state.SkipWithError("open failed");
            break;
        }
        int read = 0;
        while (remaining > 0 && read_line(file, line, line_maximum, remaining) == sys::data_ok)
            ++read;
        if (close_line_file(file) != sys::data_ok) state.SkipWithError("close failed");
        benchmark::DoNotOptimize(read);
    }
    report_calls(state);
}
BENCHMARK(BM_read_lines);

// The limit: the whole file with one read.
void BM_one_read(benchmark::State& state) {
    network();
    std::vector<std::byte> buffer(network().file_size + 1);
    file_calls = 0;
    for (auto _ : state) {
        int handle = -1;
        std::size_t got = 0;
        if (host::open_file(catalogue_path, host::open_access::read, handle) != host::dos_ok) {
            state.SkipWithError("open failed");
            break;
        }
        if (host::read_file(handle, buffer, got) != host::dos_ok ||
            host::close_file(handle) != host::dos_ok) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(got);
    }
    report_calls(state);
}
BENCHMARK(BM_one_read);

}  // namespace

// Counting wrappers: the host layer's calls resolve to these first.
extern "C" ssize_t read(int fd, void* buf, size_t count) {
    // Looked up on the first call and kept, so later calls do not pay for dlsym.
    static const auto real = next_symbol<ssize_t (*)(int, void*, size_t)>("read");
    ++file_calls;
    return real(fd, buf, count);
}

// Seeks are counted with reads because each is a system call too: a reader that seeks back after
// every line would show it here.
extern "C" off_t lseek(int fd, off_t offset, int whence) {
    static const auto real = next_symbol<off_t (*)(int, off_t, int)>("lseek");
    ++file_calls;
    return real(fd, offset, whence);
}

BENCHMARK_MAIN();
