// Message boxes: CPU time of show_message plus remove_message for the
// longest text within the limits (on the in-memory test machine), and the
// bytes the terminal front end sends to show and remove a box against the
// number of cells that changed.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/pc/pc.h"
#include "host/pc/terminal.h"
#include "host/testmachine/test_backend.h"
#include "scripted_terminal.h"
#include "ui/message.h"
#include "ui/screen.h"

using namespace ui;

namespace {

// A plain text of 1,200 characters: the longest body within the limits (65
// columns, 21 lines).
std::string longest_text() {
    std::string text;
    const char* words[] = {"network ", "workstation ", "program ", "update ", "login "};
    for (int i = 0; text.size() < 1200; ++i) text += words[i % 5];
    text.resize(1200);
    return text;
}

void bm_show_and_remove_longest(benchmark::State& state) {
    ui::screen screen;
    host::install_test_machine();
    const std::string text = longest_text();
    std::vector<std::uint8_t> area(message_work_area_size);
    for (auto _ : state) {
        show_message(screen, {.text = text, .kind = 'N'}, area);
        remove_message(screen);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_show_and_remove_longest);

// Example 3 (a 35 x 11 box) over a screen full of text, drawn by the
// terminal front end into a file: bytes per changed cell for showing and for
// removing.
void bm_terminal_bytes_example_3(benchmark::State& state) {
    ui::screen screen;
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");
    host::install_pc_backend(host::make_terminal_backend(out, in, "xterm-256color"));
    screen.current_attribute = 0x17;
    screen.clear_screen();
    screen.set_viewport(1, 1, 80, 25);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            screen.write_screen_cell(row, column,
                                     {static_cast<std::uint8_t>('A' + (row + column) % 26), 0x17});
        }
    }
    host::bios_idle(0);
    const std::string text =
        "This program requires special re-installation. $n$n Must stop Install Program Updates "
        "and perform special re-installation. $b [Esc]=Continue $b";
    std::vector<std::uint8_t> area(message_work_area_size);
    constexpr double box_cells = 35 * 11;
    long show_bytes = 0, remove_bytes = 0;
    for (auto _ : state) {
        const long start = bench::file_size(out);
        show_message(screen, {.text = text, .escape = '$', .kind = 'W'}, area);
        host::bios_idle(0);
        const long shown = bench::file_size(out);
        remove_message(screen);
        host::bios_idle(0);
        show_bytes = shown - start;
        remove_bytes = bench::file_size(out) - shown;
    }
    state.counters["cells_changed"] = box_cells;
    state.counters["bytes_show"] = static_cast<double>(show_bytes);
    state.counters["bytes_remove"] = static_cast<double>(remove_bytes);
    state.counters["bytes_per_cell_show"] = static_cast<double>(show_bytes) / box_cells;
    state.counters["bytes_per_cell_remove"] = static_cast<double>(remove_bytes) / box_cells;
    host::install_test_machine();
    std::fclose(in);
    std::fclose(out);
}
BENCHMARK(bm_terminal_bytes_example_3)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
