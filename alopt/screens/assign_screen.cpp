// "Assign Workstations": the range form, the fitting of the roster into the
// range, and the list in which each student's station is edited; F10 writes
// the roster back.
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "alopt/assign/requests.h"
#include "alopt/assign/stations.h"
#include "alopt/screens/actions.h"
#include "alopt/screens/class_roster.h"
#include "alopt/screens/frame.h"
#include "alopt/screens/session.h"
#include "alopt/screens/texts.h"
#include "ui/form.h"
#include "ui/help.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

namespace alopt {

namespace {

constexpr int prompt_column = 18;
constexpr int first_row = 11, how_many_row = 13, range_column = 55, range_width = 3;
constexpr int item_first_row = 5, station_column = 28, station_width = 4;
constexpr int save_pause_ticks = 18;
// Each of these keys ends ui::pick_list and is then acted on by the switch in run_list. A key
// added here without its own case there falls to the default branch and leaves the list without
// saving.
constexpr ui::key_set list_exit_keys{ui::key::esc, ui::key::f2, ui::key::f3, ui::key::f4,
                                     ui::key::f10};
constexpr ui::key_set list_refused_keys{ui::key::ins, ui::key::del};

// What assign_workstations does after the range form: leave gives up, again shows the form once
// more, and fit is the one answer after which the station_range is used.
enum class range_answer { leave, again, fit };

void tell_range_refused(session& run) {
    std::string message = text::range_numbered;
    message += run.station_count_text;
    message += text::range_up_to;
    message += run.station_count_text;
    message += text::range_allowed;
    tell(run, message, box_kind::error);
}

// ---- The range form --------------------------------------------------------

void draw_range_prompts(const session& run) {
    open_screen(run, text::assign_title);
    ui::set_cursor(first_row, prompt_column);
    run.screen.put_string(text::first_prompt);
    ui::set_cursor(how_many_row, prompt_column);
    run.screen.put_string(text::how_many_prompt);
}

// The first station and the count, each moving on to the other.
ui::form range_fields(session& run) {
    // Both fields edit buffers in the session itself, so typed text outlives the form: read_range
    // reads it there, and a form shown again starts with what was typed.
    ui::form range{.fields = std::vector<ui::form_field>(2)};
    for (std::size_t i = 0; i < range.fields.size(); ++i) {
        ui::form_field& f = range.fields[i];
        f.row = i == 0 ? first_row : how_many_row;
        f.column = range_column;
        f.width = f.capacity = range_width;
        f.allowed = digits;
    }
    range.fields[0].text = run.first_station_text;
    range.fields[0].help_file = help_file(run, "ZEPALO2.HLP");
    range.fields[1].text = run.station_count_field;
    range.fields[1].help_file = help_file(run, "ZEPALO3.HLP");
    return range;
}

// The range the two texts give, cut to N; false when its first station is
// not one of 1 to N.
bool read_range(const session& run, station_range& range) {
    const int n = run.station_count;
    range.first = leading_number(run.first_station_text.data());
    // The first station is counted in, hence the 1 taken off: with N = 50, first 10 and count 20
    // give 10 to 29, while count 50 gives 59, which is cut to 50. A first station of 0 or 51 is
    // refused, not cut.
    range.last = range.first + leading_number(run.station_count_field.data()) - 1;
    if (range.first > n || range.first < 1) return false;
    if (range.last > n) range.last = n;
    return true;
}

range_answer run_range_form(session& run, station_range& range) {
    draw_range_prompts(run);
    ui::form form = range_fields(run);
    int current = 1;
    const ui::key pressed =
        ui::run_form(run.screen, form, current, entry_exit_keys, entry_markers, form_options(run));
    // The texts are read before the key is looked at, so a bad first station brings up the error
    // box even when Esc ended the form. Esc still leaves afterwards.
    const bool accepted = read_range(run, range);
    if (!accepted) tell_range_refused(run);
    if (pressed == ui::key::esc) return range_answer::leave;
    return accepted ? range_answer::fit : range_answer::again;
}

// ---- The list and its station field -------------------------------------------

void prepare_list(session& run, loaded_roster& roster) {
    ui::list_pane& roster_pane = run.roster_pane;
    ui::list_window& assign_window = run.assign_window;
    run.list_help = {help_file(run, assignment_help), '$', run.work_area()};
    roster_pane.number = 1;
    roster_pane.items = roster.items;
    roster_pane.marks = {};
    roster_pane.title = text::roster_pane_title;
    ui::set_standard_legends(roster_pane);
    roster_pane.exit_keys = list_exit_keys;
    roster_pane.refused_keys = list_refused_keys;
    roster_pane.next = nullptr;
    assign_window.help = &run.list_help;
    assign_window.pane_count = 1;
    assign_window.first_pane = &roster_pane;
}

// The station field on the highlighted item's row, editing `text`.
ui::form_field station_field(const session& run, std::span<char> text) {
    ui::form_field field;
    // The field must lie on the item's own row, which depends on scrolling: item 7 with item 3 at
    // the top of the list goes on row 7 - 3 + 5 = 9.
    field.row = static_cast<std::uint16_t>(run.roster_pane.highlighted -
                                           run.roster_pane.first_visible + item_first_row);
    field.column = station_column;
    field.width = field.capacity = station_width;
    field.text = text;
    field.allowed = digits;
    field.help_file = help_file(run, assignment_help);
    return field;
}

// The list under the field, with the short legend of an entry form.
void draw_list_under_field(session& run) {
    ui::list_window& assign_window = run.assign_window;
    assign_window.active_pane = -1;
    assign_window.legend = text::short_legend;
    ui::draw_list(run.screen, assign_window);  // the field goes on the item's row
    assign_window.active_pane = 1;
    assign_window.legend = text::assign_legend;
}

// What the typed station text does to the entry: blanks release its
// station, a number of 1 to N assigns it; anything else is refused.
void apply_station_text(session& run, loaded_roster& roster, std::size_t index,
                        std::string_view typed) {
    roster_entry& entry = roster.entries[index];
    // Blanks are taken before the number is read, as they ask for a release and not for a station.
    // release_station runs while the entry has not yet been through clear_station.
    if (typed == "   ") {
        release_station(roster.entries, index);
        clear_station(entry);
        return;
    }
    const int number = leading_number(typed);
    if (number < 1 || number > run.station_count) {
        std::string message = text::invalid_station;
        message += run.station_count_text;
        message += text::invalid_station_end;
        tell(run, message, box_kind::error);
        return;
    }
    if (assign_station(roster.entries, index, number) == assign_outcome::refused) {
        tell(run, text::both_sessions, box_kind::error);
    }
}

void edit_station(session& run, loaded_roster& roster) {
    // The highlighted position also serves as the index into entries, so items and entries must
    // stay in the same order. A position below 0 or past the end does nothing.
    const int index = run.roster_pane.highlighted;
    if (index < 0 || index >= run.roster_pane.count()) return;
    const roster_entry& entry = roster.entries[static_cast<std::size_t>(index)];
    std::array<char, station_width + 1> station_text{};
    // The form works on a copy, so Esc leaves the entry as it was. Four characters are copied into
    // a zeroed array of five, which keeps a terminating zero at the end.
    std::memcpy(station_text.data(), entry.line.data() + line_station_offset, station_width);
    ui::form fields{.fields = {station_field(run, station_text)}};
    draw_list_under_field(run);

    int current = 1;
    // F10 here accepts just this field; the roster goes to disk with F10 in the list itself.
    if (ui::run_form(run.screen, fields, current, entry_exit_keys, entry_markers,
                     form_options(run)) == ui::key::esc) {
        return;
    }
    apply_station_text(run, roster, static_cast<std::size_t>(index),
                       std::string_view(station_text.data(), sys::roster_station_width));
}

void save_assignments(session& run, loaded_roster& roster) {
    show_box(run, text::assigning, box_kind::notice, false);
    // stations_for_disk works on the entries in memory, so it has to run before save_roster turns
    // them into records. The order written is that of the last sort, since F2 and F3 reorder the
    // entries themselves.
    stations_for_disk(roster.entries, run.station_count);
    if (const failure failed = save_roster(run, roster)) {
        tell(run, *failed + text::esc_exit, box_kind::error);
    }
    run.screen.pause_ticks(save_pause_ticks);
}

// Sorting and editing change the entries and go round again. F10 saves and returns; Esc returns
// without saving, which drops the fitting and the edits, because they were made just in memory.
void run_list(session& run, loaded_roster& roster) {
    prepare_list(run, roster);
    ui::list_pane& roster_pane = run.roster_pane;
    ui::list_window& assign_window = run.assign_window;
    for (;;) {
        // The key of the last round is cleared, so the switch acts just on a key from this round.
        roster_pane.exit_key = ui::key::none;
        assign_window.title_1 = run.class_title.data();
        assign_window.title_2 = text::assign_title;
        assign_window.legend = text::assign_legend;
        assign_window.active_pane = 1;
        // Nothing can be marked in this list, so the result says nothing.
        ui::pick_list(run.screen, assign_window, nullptr);
        switch (roster_pane.exit_key) {
            case ui::key::f2:
                sort_by_station(roster.entries);
                break;
            case ui::key::f3:
                sort_by_name(roster.entries);
                break;
            case ui::key::f4:
                edit_station(run, roster);
                break;
            case ui::key::f10:
                save_assignments(run, roster);
                return;
            default:
                return;
        }
    }
}

}  // namespace

void assign_workstations(session& run) {
    loaded_roster roster;
    const roster_load loaded = load_roster(run, roster);
    if (loaded == roster_load::too_many) {
        tell(run, text::roster_too_long + run.roster_path + text::esc_exit, box_kind::error);
        return;
    }
    if (loaded == roster_load::no_students) {
        show_no_students(run);
        return;
    }
    for (;;) {
        station_range range;
        const range_answer answer = run_range_form(run, range);
        if (answer == range_answer::leave) break;
        if (answer == range_answer::again) continue;
        // The stations are fitted once, before the list opens, so edits made there are not
        // overridden by another fitting.
        fit_to_range(roster.entries, run.station_count, range);
        run_list(run, roster);
        break;
    }
    // After F10 this adds to the pause in save_assignments, 18 + 18 = 36 ticks in all, and then
    // the box left open there comes down.
    run.screen.pause_ticks(save_pause_ticks);
    ui::remove_message(run.screen);
}

}  // namespace alopt
