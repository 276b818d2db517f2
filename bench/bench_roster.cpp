// The class roster of zepalopt at 5,000 students: loading it for the list,
// sorting it by station and by name, and saving it through a temporary file,
// each beside one plain read and one plain write of the same file; and a
// PgDn in the 5,000-line assignment list (CPU on the test machine, bytes the
// terminal front end sends).

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alopt/assign/roster_entries.h"
#include "host/config/config.h"
#include "host/dos/dos_file.h"
#include "host/pc/pc.h"
#include "host/pc/terminal.h"
#include "host/testmachine/test_backend.h"
#include "scripted_terminal.h"
#include "sys/autolog_files.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

namespace {

constexpr int student_count = 5000;
constexpr char roster_path[] = "SYS:\\CLASSES\\G3\\ART\\ART.USE";

// The roster file as first written. Benchmarks take its size for their throughput, and
// bm_one_write_of_the_file writes it back. Empty means that make_network has not run yet.
std::string roster_bytes;

// A volume SYS in a temporary folder holding a roster of 5,000 students
// with stations in no order, a third of them without one.
void make_network() {
    // Each benchmark that needs the roster calls this first, so any one can run alone under a
    // filter; later calls return here and keep the volume and file already made.
    if (!roster_bytes.empty()) return;
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("bench-roster-" + std::to_string(getpid()));
    fs::create_directories(root / "CLASSES/G3/ART");
    host::network_config config;
    config.volumes.push_back({"SYS", root.string()});
    host::set_config(config);
    const char* last[] = {"SMITH", "JONES", "BROWN", "TAYLOR", "WILSON", "DAVIES", "EVANS"};
    for (int i = 0; i < student_count; ++i) {
        // The record starts as all spaces, and each replace puts in as many characters as it takes
        // out, so later offsets never shift. The longest names, such as "DAVIES, STUDENT4999",
        // have 19 characters and end before offset 26.
        std::string record(sys::roster_record_size, ' ');
        // Steps of 5 modulo 7 visit all seven surnames in the order 0, 5, 3, 1, 6, 4, 2, so
        // neighbours differ and the sort by name has work to do; the number keeps names unique.
        const std::string name = std::string(last[i * 5 % 7]) + ", STUDENT" + std::to_string(i);
        record.replace(0, name.size(), name);
        record.replace(26, 6, "L" + std::to_string(10000 + i));
        // Students 0, 3, 6 and so on keep a blank station: 1,667 of the 5,000.
        if (i % 3 != 0) {
            char station[4];
            // Gives 1 to 100 out of order: student 1 gets 038, student 2 gets 075, student 4 gets
            // 049. Three digits and the terminator fill the four bytes.
            std::snprintf(station, sizeof station, "%03d", i * 37 % 100 + 1);
            record.replace(65, 3, station);
        }
        record[68] = '\r';
        record[69] = '\n';
        roster_bytes += record;
    }
    int handle = -1;
    std::size_t written = 0;
    if (host::create_file(roster_path, 0, handle) != host::dos_ok ||
        host::write_file(handle, std::as_bytes(std::span(roster_bytes)), written) != host::dos_ok ||
        host::close_file(handle) != host::dos_ok) {
        std::abort();
    }
}

// What the assignment does on entry: the whole file in one read, then each
// record arranged for the list.
std::vector<alopt::roster_entry> load() {
    sys::roster_reader reader;
    std::vector<char> bytes;
    if (reader.open(roster_path) != sys::autolog_ok || reader.read_all(bytes) != sys::autolog_ok)
        std::abort();
    std::vector<alopt::roster_entry> entries;
    entries.reserve(reader.record_count());
    // Stops when less than a whole record remains, so a cut-off tail is not arranged.
    for (std::size_t at = 0; at + sys::roster_record_size <= bytes.size();
         at += sys::roster_record_size) {
        entries.push_back(alopt::arrange_for_display(
            sys::const_roster_record(bytes.data() + at, sys::roster_record_size)));
    }
    return entries;
}

void bm_load_roster(benchmark::State& state) {
    make_network();
    for (auto _ : state) benchmark::DoNotOptimize(load());
    state.SetBytesProcessed(state.iterations() * static_cast<long>(roster_bytes.size()));
}
BENCHMARK(bm_load_roster)->Unit(benchmark::kMicrosecond);

void bm_one_read_of_the_file(benchmark::State& state) {
    make_network();
    // Allocated once outside the loop, so the baseline holds just open, read and close.
    std::vector<char> buffer(roster_bytes.size());
    for (auto _ : state) {
        int handle = -1;
        std::size_t got = 0;
        // The length is checked last, after the close. It stays equal because the save and write
        // benchmarks put back a file of the same size.
        if (host::open_file(roster_path, host::open_access::read, handle) != host::dos_ok ||
            host::read_file(handle, std::as_writable_bytes(std::span(buffer)), got) !=
                host::dos_ok ||
            host::close_file(handle) != host::dos_ok || got != buffer.size()) {
            std::abort();
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(roster_bytes.size()));
}
BENCHMARK(bm_one_read_of_the_file)->Unit(benchmark::kMicrosecond);

template <void (*sort)(std::span<alopt::roster_entry>)>
void bm_sort(benchmark::State& state) {
    make_network();
    const std::vector<alopt::roster_entry> loaded = load();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy for each pass, made with the clock stopped: sorting the same vector again
        // would time input already in order.
        std::vector<alopt::roster_entry> entries = loaded;
        state.ResumeTiming();
        sort(entries);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(bm_sort<alopt::sort_by_station>)
    ->Name("bm_sort_by_station")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_sort<alopt::sort_by_name>)->Name("bm_sort_by_name")->Unit(benchmark::kMicrosecond);

void bm_save_roster(benchmark::State& state) {
    make_network();
    const std::vector<alopt::roster_entry> entries = load();
    // One buffer serves all passes. Entry i goes to the bytes from i times the record size, so the
    // order of the entries becomes the order in the file.
    std::vector<char> contents(entries.size() * sys::roster_record_size);
    for (auto _ : state) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            alopt::restore_for_disk(
                entries[i], sys::roster_record(contents.data() + i * sys::roster_record_size,
                                               sys::roster_record_size));
        }
        if (sys::save_roster_file(roster_path, contents) != sys::autolog_ok) std::abort();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(contents.size()));
}
BENCHMARK(bm_save_roster)->Unit(benchmark::kMicrosecond);

// One write of the whole file, without (0) and with (1) the flush to the
// medium that the save does before its rename.
void bm_one_write_of_the_file(benchmark::State& state) {
    make_network();
    const bool flush = state.range(0) != 0;
    for (auto _ : state) {
        int handle = -1;
        std::size_t written = 0;
        // The flush comes between write and close because it needs the open handle; with argument
        // 0 the && skips the call.
        if (host::open_file(roster_path, host::open_access::write, handle) != host::dos_ok ||
            host::write_file(handle, std::as_bytes(std::span(roster_bytes)), written) !=
                host::dos_ok ||
            (flush && host::flush_file(handle) != host::dos_ok) ||
            host::close_file(handle) != host::dos_ok) {
            std::abort();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(roster_bytes.size()));
}
BENCHMARK(bm_one_write_of_the_file)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- The assignment list ---------------------------------------------------------

std::vector<alopt::roster_entry> list_entries;
// Points into the lines held by list_entries, so that vector must not be resized or reassigned
// while a list uses these pointers.
std::vector<const char*> list_items;

struct assignment_list {
    ui::list_pane pane;
    ui::list_window window;
    assignment_list() {
        if (list_entries.empty()) {
            make_network();
            list_entries = load();
            for (const auto& e : list_entries) list_items.push_back(e.line.data());
        }
        pane.items = list_items;
        // A hex escape takes in every hex digit that follows it; both words start with S, which is
        // not one, so the escapes end before them.
        pane.title = "\xC4\xC4\xC4\xC4Student\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4Station number";
        ui::set_standard_legends(pane);
        pane.exit_keys = {ui::key::esc};
        window.title_1 = "Art Class";
        window.title_2 = "Assign Workstations";
        window.legend =
            "[F1]=Help  [F2]=Sort WS  [F3]=Sort LN  [F4]=Edit  [F10]=Continue  [Esc]=Exit";
        // The window points at this object's own pane, so an assignment_list must stay where it
        // was built: a copy's window would still point at the first one's pane.
        window.first_pane = &pane;
    }
};

void bm_page_down_cpu(benchmark::State& state) {
    ui::screen screen;
    const int moves = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        host::install_test_machine();
        screen.start_timer();
        assignment_list list;
        // For 240 moves the keys are due at 10, 20 and so on to 2400, and the Esc at 2410 ends the
        // list.
        for (int i = 0; i < moves; ++i)
            host::script_key_at(10 + static_cast<std::uint64_t>(i) * 10,
                                code_of(ui::key::page_down));
        host::script_key_at(10 + static_cast<std::uint64_t>(moves) * 10, code_of(ui::key::esc));
        state.ResumeTiming();
        // No loader is passed, since list_items already holds every line. The time also covers the
        // first drawing and the Esc, though just the moves are counted below.
        benchmark::DoNotOptimize(ui::pick_list(screen, list.window, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * moves);
}
BENCHMARK(bm_page_down_cpu)->Arg(240)->Unit(benchmark::kMicrosecond);

void bm_page_down_terminal_bytes(benchmark::State& state) {
    ui::screen screen;
    constexpr int count = 20;
    double per_move = 0;
    for (auto _ : state) {
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        std::FILE* out = std::tmpfile();
        std::FILE* in = std::fopen("/dev/null", "r");
        std::deque<std::uint16_t> keys(count, ui::code_of(ui::key::page_down));
        keys.push_back(ui::code_of(ui::key::esc));
        auto backend = std::make_unique<bench::scripted_terminal>(out, in, keys);
        // Kept because the unique_ptr is moved away on the next line; use it only until another
        // back end is installed.
        bench::scripted_terminal* terminal = backend.get();
        host::install_pc_backend(std::move(backend));
        screen.start_timer();
        screen.current_attribute = 0x17;
        assignment_list list;
        benchmark::DoNotOptimize(ui::pick_list(screen, list.window, nullptr));
        // Copied out before install_test_machine replaces the back end; the two files are closed
        // after that, when the terminal no longer uses them.
        const std::vector<long> sizes = terminal->sizes;
        host::install_test_machine();
        std::fclose(in);
        std::fclose(out);
        // The first size is taken with the first key, after the opening drawing, and the last with
        // the Esc, after the twentieth move, so the difference covers exactly 20 moves.
        per_move = static_cast<double>(sizes.back() - sizes.front()) / count;
    }
    state.counters["bytes_per_page_down"] = per_move;
}
BENCHMARK(bm_page_down_terminal_bytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
