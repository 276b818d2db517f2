#include "apup/screens/program_menu.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "apup/data/catalogue.h"
#include "apup/screens/background.h"
#include "apup/screens/program_list.h"
#include "apup/screens/prompts.h"
#include "apup/screens/texts.h"
#include "sys/replace_text.h"
#include "ui/form.h"
#include "ui/screen.h"

namespace apup {

namespace {

constexpr std::int16_t progress_ticks = 50;
constexpr std::uint16_t menu_column = 29;
constexpr std::uint16_t first_row = 11;
constexpr std::uint16_t second_row = 13;
constexpr char menu_bullet = '\xFA';

struct program_type {
    const char* catalogue;
    const char* subtitle;
};
constexpr std::array<program_type, 2> program_types{{
    {"ALLITEMS.ZEP", text::courseware},
    {"ALLOFFIC.ZEP", text::office},
}};

// The two choices of the menu: choice fields that are each their own
// alternative, as wide as the first item's text and one more.
struct type_menu {
    std::array<std::array<char, 32>, 2> texts{};
    ui::form fields{.fields = std::vector<ui::form_field>(2)};

    explicit type_menu(const std::string& help_file) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i][0] = menu_bullet;
            std::strcpy(texts[i].data() + 1, program_types[i].subtitle);
        }
        const auto width = static_cast<std::uint16_t>(std::strlen(texts[0].data()) + 1);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ui::form_field& field = fields.fields[i];
            field.row = i == 0 ? first_row : second_row;
            field.column = menu_column;
            field.width = width;
            field.capacity = width;
            field.text = texts[i];
            field.allowed = "";
            field.help_file = help_file.c_str();
            field.alt_next = field.alt_previous = i;
        }
    }
};

// Reads the chosen catalogue and shows its list; a catalogue that cannot
// be read returns to the menu without a word.
void show_programs(session& run, const list_context& context, const program_type& type,
                   update_outcome& outcome) {
    run.screen.restart_ticks();  // the progress box counts from here
    please_wait(run);
    catalogue entries;
    const sys::data_result read =
        read_catalogue(sys::directory_file(context.files.catalogue_directory, type.catalogue),
                       catalogue_capacity, entries);
    run.screen.delay_ticks(progress_ticks);  // the box stays readable
    close_message(run);
    if (read != sys::data_ok) return;
    try {
        run_program_list(run, context, entries, type.subtitle, outcome);
    } catch (const std::bad_alloc&) {
        show_error(run, text::no_memory);
    }
}

}  // namespace

void run_program_menu(session& run, const list_context& context, update_outcome& outcome) {
    int chosen_item = 1;  // kept between rounds of the menu
    for (;;) {
        draw_background(run, text::program_title, text::menu_title, "", text::menu_legend);
        type_menu menu(context.files.menu_help);
        const ui::key pressed = ui::run_form(run.screen, menu.fields, chosen_item,
                                             {ui::key::esc, ui::key::enter, ui::key::f10},
                                             ui::blank_markers, form_options(run));
        if (pressed == ui::key::esc) return;
        const std::size_t item = chosen_item == 2 ? 1 : 0;
        show_programs(run, context, program_types[item], outcome);
        if (outcome.special_reinstallation) return;
    }
}

}  // namespace apup
