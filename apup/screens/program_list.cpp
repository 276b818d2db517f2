#include "apup/screens/program_list.h"

#include <cstdint>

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
        std::string title;
        static_cast<void>(entry_title(entry.description, title));  // the list shows it cut
        std::string line = entry.id;
        if (line.size() < id_width) line.resize(id_width, ' ');
        lines.push_back(line + " : " + title);
    }
    return lines;
}

void run_program_list(session& run, const list_context& context, const catalogue& entries,
                      const char* subtitle, update_outcome& outcome) {
    const std::vector<std::string> lines = display_lines(entries);
    std::vector<const char*> items;
    for (const std::string& line : lines) items.push_back(line.c_str());
    std::vector<std::uint8_t> marks(catalogue_capacity, 0);
    const bool any = !entries.empty();
    const std::string legend =
        std::string(text::legend_help) + (any ? text::legend_update : "") + text::legend_exit;
    ui::help_reference help{context.files.list_help.c_str(), '$', run.work_area()};

    for (;;) {
        ui::list_window& window = run.main_list.window;
        ui::list_pane& pane = run.main_list.pane;
        window = ui::list_window{};
        window.title_1 = text::program_title;
        window.title_2 = subtitle;
        window.legend = legend.c_str();
        window.help = &help;
        window.active_pane = 1;
        window.first_pane = &pane;
        pane = ui::list_pane{};
        ui::set_standard_legends(pane);
        pane.count = static_cast<std::int16_t>(items.size());
        pane.items = items;
        pane.marks = marks;
        pane.title = text::list_title;
        pane.exit_keys = any ? ui::key_set{ui::key::esc, ui::key::f10} : ui::key_set{ui::key::esc};
        pane.refused_keys = {ui::key::ins, ui::key::del};
        static_cast<void>(ui::pick_list(window, nullptr));  // Ins and Del are refused: no marks
        if (pane.exit_key != ui::key::f10) return;
        const std::size_t chosen = static_cast<std::size_t>(pane.highlighted);
        if (chosen >= entries.size()) continue;
        screen_dialog dialog(run, context.files.update_help);
        const update_request request{entries[chosen].id, entries[chosen].description,
                                     context.volumes, context.filter, context.special_file};
        update_program(request, dialog, outcome);
        if (outcome.special_reinstallation) return;
    }
}

}  // namespace apup
