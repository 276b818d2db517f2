// The pick list over 5,000 items with a lazy item loader: CPU time per key
// for line and page moves (on the in-memory test machine), the items loaded
// per key, and the bytes the terminal front end sends per line move and per
// page move, beside the fewest bytes that can show the cells that changed.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/pc/pc.h"
#include "host/pc/terminal.h"
#include "host/testmachine/test_backend.h"
#include "scripted_terminal.h"
#include "terminal_minimum.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

using namespace ui;
using bench::scripted_terminal;

namespace {

constexpr int item_count = 5000;

std::vector<std::string> texts;
std::vector<const char*> items;
long loaded = 0;

void load(list_pane& pane, int first, int last) {
    for (int i = first; i <= last && i < pane.count(); ++i) {
        if (pane.items[i]) continue;
        pane.items[i] = texts[static_cast<std::size_t>(i)].c_str();
        ++loaded;
    }
}

// A fresh lazy list of 5,000 items, bar on the first.
struct lazy_list {
    list_pane pane;
    list_window window;
    lazy_list() {
        // Catalogue-like lines that differ from row to row, as real ones do.
        const char* words[] = {"Algebra", "Biology",   "Chemistry", "Drawing", "English",
                               "French",  "Geography", "History",   "Music",   "Physics"};
        if (texts.empty()) {
            for (int i = 0; i < item_count; ++i) {
                texts.push_back(std::to_string(100000 + i) + "  " + words[i * 7 % 10] + " " +
                                words[i * 3 % 10] + " level " + std::to_string(i % 9 + 1));
            }
        }
        items.assign(item_count, nullptr);
        loaded = 0;
        pane.items = items;
        set_standard_legends(pane);
        pane.exit_keys = {key::esc};
        window.legend = "[F1]=Help  [F10]=Continue  [Esc]=Exit";
        window.first_pane = &pane;
    }
};

// One run of `moves` keys of one kind, then Esc, on the test machine.
void run_moves(benchmark::State& state, key move) {
    ui::screen screen;
    const int moves = static_cast<int>(state.range(0));
    long total_loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host::install_test_machine();
        screen.start_timer();
        lazy_list list;
        for (int i = 0; i < moves; ++i)
            host::script_key_at(10 + static_cast<std::uint64_t>(i) * 10, code_of(move));
        host::script_key_at(10 + static_cast<std::uint64_t>(moves) * 10, code_of(key::esc));
        state.ResumeTiming();
        static_cast<void>(pick_list(screen, list.window, load));  // only the run is measured
        total_loaded += loaded;
    }
    state.SetItemsProcessed(state.iterations() * moves);
    state.counters["items_loaded_per_key"] =
        static_cast<double>(total_loaded) / static_cast<double>(state.iterations() * moves);
}

void bm_line_moves(benchmark::State& state) {
    run_moves(state, key::down);
}
void bm_page_moves(benchmark::State& state) {
    run_moves(state, key::page_down);
}
BENCHMARK(bm_line_moves)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_page_moves)->Arg(240)->Unit(benchmark::kMicrosecond);

struct move_bytes {
    double sent = 0;     // mean bytes the front end sent per move
    double minimal = 0;  // mean fewest bytes that show the changed cells
};

// Bytes for each of `count` moves (the first one's drawing is between the
// first and second key taken), in a UTF-8 xterm.
move_bytes bytes_per_move(key move, int count) {
    ui::screen screen;
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");
    std::deque<std::uint16_t> keys(static_cast<std::size_t>(count), code_of(move));
    keys.push_back(code_of(key::esc));
    auto backend = std::make_unique<scripted_terminal>(out, in, keys);
    scripted_terminal* terminal = backend.get();
    host::install_pc_backend(std::move(backend));
    screen.start_timer();
    screen.current_attribute = 0x17;
    lazy_list list;
    static_cast<void>(pick_list(screen, list.window, load));  // only the run is measured
    const std::vector<long> sizes = terminal->sizes;
    const auto frames = terminal->frames;
    host::install_test_machine();
    std::fclose(in);
    std::fclose(out);
    // The encoder first shows the list from the power-on screen, so that it
    // knows the cursor and attribute as the terminal does.
    bench::minimal_encoder encoder;
    bench::minimal_encoder::screen power_on{};
    power_on.fill(0x0720);
    static_cast<void>(encoder.frame(power_on, frames.front().cells, frames.front().cursor_row,
                                    frames.front().cursor_column));
    long minimal = 0;
    for (std::size_t k = 0; k + 1 < frames.size(); ++k)
        minimal += encoder.frame(frames[k].cells, frames[k + 1].cells, frames[k + 1].cursor_row,
                                 frames[k + 1].cursor_column);
    return {static_cast<double>(sizes.back() - sizes.front()) / count,
            static_cast<double>(minimal) / count};
}

void bm_terminal_bytes(benchmark::State& state) {
    move_bytes line, page;
    for (auto _ : state) {
        line = bytes_per_move(key::down, 40);
        page = bytes_per_move(key::page_down, 20);
    }
    state.counters["bytes_per_line_move"] = line.sent;
    state.counters["minimal_per_line_move"] = line.minimal;
    state.counters["line_ratio"] = line.sent / line.minimal;
    state.counters["bytes_per_page_move"] = page.sent;
    state.counters["minimal_per_page_move"] = page.minimal;
    state.counters["page_ratio"] = page.sent / page.minimal;
}
BENCHMARK(bm_terminal_bytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
