/*
 * Turns a catalogue into display lines, shows them in the session's list window and starts an
 * update for the entry chosen with F10. Line and entry share the same index, so the highlighted
 * position selects the catalogue entry directly. After an update the loop shows the list again,
 * unless the special re-installation stop was requested.
 */
#include "apup/screens/program_list.h"

#include <cstdint>
#include <span>

#include "apup/screens/background.h"
#include "apup/screens/prompts.h"
#include "apup/screens/screen_dialog.h"
#include "apup/screens/texts.h"
#include "ui/help.h"
#include "ui/screen.h"

namespace apup {

namespace {

constexpr std::size_t id_width = 8;

}  // namespace

std::vector<std::string> display_lines(const catalogue& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const catalogue_entry& entry : entries) {
        const std::string title = shown_title(entry.description);
        std::string line = entry.id;
        // An ID of 3 characters gets 5 spaces; one longer than 8 is kept whole and pushes its
        // colon to the right.
        if (line.size() < id_width) line.resize(id_width, ' ');
        lines.push_back(line + " : " + title);
    }
    return lines;
}

namespace {

// The list window as it stands before every showing: positions at the top,
// F10 an exit key only when there is an entry to update.
void set_up_list(list_screen& list, std::span<const char*> items, std::span<std::uint8_t> marks,
                 const char* subtitle, const std::string& legend, const ui::help_reference& help) {
    ui::list_window& window = list.window;
    ui::list_pane& pane = list.pane;
    // Starting from a default window and pane drops the exit key and position of the previous
    // showing.
    window = ui::list_window{};
    window.title_1 = text::program_title;
    window.title_2 = subtitle;
    window.legend = legend.c_str();
    window.help = &help;
    window.active_pane = 1;
    window.first_pane = &pane;
    pane = ui::list_pane{};
    ui::set_standard_legends(pane);
    pane.items = items;
    pane.marks = marks;
    pane.title = text::list_title;
    pane.exit_keys =
        items.empty() ? ui::key_set{ui::key::esc} : ui::key_set{ui::key::esc, ui::key::f10};
    pane.refused_keys = {ui::key::ins, ui::key::del};
}

// The dialog lives for one update and lends it this session's screen, so update_program asks and
// reports through it.
void update_entry(session& run, const list_context& context, const catalogue_entry& entry,
                  update_outcome& outcome) {
    screen_dialog dialog(run, context.files.update_help);
    const update_request request{entry.id, entry.description, context.volumes, context.filter,
                                 context.special_file};
    update_program(request, dialog, outcome);
}

}  // namespace

void run_program_list(session& run, const list_context& context, const catalogue& entries,
                      const char* subtitle, update_outcome& outcome) {
    // The items point into these strings, so the vector must stay unchanged for as long as the
    // list is used.
    const std::vector<std::string> lines = display_lines(entries);
    std::vector<const char*> items;
    for (const std::string& line : lines) items.push_back(line.c_str());
    // Sized by the catalogue's capacity, not by the number of entries read.
    std::vector<std::uint8_t> marks(catalogue_capacity, 0);
    const std::string legend = std::string(text::legend_help) +
                               (entries.empty() ? "" : text::legend_update) + text::legend_exit;
    const ui::help_reference help{context.files.list_help.c_str(), '$', run.work_area()};

    for (;;) {
        // Needed on every round, because an update draws its background in this same window and
        // pane.
        set_up_list(run.main_list, items, marks, subtitle, legend, help);
        ui::pick_list(run.screen, run.main_list.window,
                      nullptr);  // Ins and Del are refused: no marks
        if (run.main_list.pane.exit_key != ui::key::f10) return;
        const std::size_t chosen = static_cast<std::size_t>(run.main_list.pane.highlighted);
        // Guards the index below; a negative position becomes a huge unsigned value and is caught
        // here too.
        if (chosen >= entries.size()) continue;
        update_entry(run, context, entries[chosen], outcome);
        if (outcome.special_reinstallation) return;
    }
}

}  // namespace apup
