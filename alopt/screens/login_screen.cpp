// "Login Class Automatically" and "Stop Automatic Login": the class's
// requests written into the shared request file, or every request blanked,
// each under the request file's semaphore.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "alopt/assign/requests.h"
#include "alopt/screens/actions.h"
#include "alopt/screens/class_roster.h"
#include "alopt/screens/frame.h"
#include "alopt/screens/session.h"
#include "alopt/screens/texts.h"
#include "host/dos/dos_file.h"
#include "sys/autolog_files.h"
#include "ui/message.h"
#include "ui/screen.h"

namespace alopt {

namespace {

// Names listed in the notice of skipped stations before "...".
constexpr std::size_t skipped_names_shown = 8;

enum class [[nodiscard]] request_outcome{written, failed};

// The failure box (kind "E") with the request file's path between `prefix`
// and `end`; left open for the caller, who waits for Esc and takes it down.
request_outcome fail_with(session& run, std::string_view prefix, std::string_view end = {}) {
    std::string message(prefix);
    message += run.request_file_path;
    message += end;
    message += text::esc_exit;
    show_box(run, message, box_kind::error);
    return request_outcome::failed;
}

// The request file's whole update under its semaphore: open, read every
// slot, let `change` fill them, write them back, close. The first failure
// shows its box and ends the update.
template <typename Change>
request_outcome update_request_file(session& run, Change change) {
    std::vector<char> slots(sys::request_file_size(run.station_count), '\0');
    sys::request_file file;
    const sys::autolog_result opened = file.open(run.request_file_path);
    if (opened == sys::autolog_busy) {
        return fail_with(run, text::request_file_busy, text::request_file_busy_end);
    }
    if (opened != sys::autolog_ok) return fail_with(run, text::cant_open);
    if (file.read_slots(slots) != sys::autolog_ok) return fail_with(run, text::cant_read);
    change(slots);
    if (file.write_slots(slots) != sys::autolog_ok) return fail_with(run, text::cant_write);
    if (file.close() != sys::autolog_ok) return fail_with(run, text::cant_write);
    return request_outcome::written;
}

// The file's request of this class as the template: teacher, class, date
// and end time.
sys::autolog_result build_template(const session& run, sys::request_slot slot) {
    // On the status line, where the box that follows leaves it in view.
    if (!run.teacher_id_set) show_status(run.screen, text::teacher_id_null);
    const host::dos_date_time now = host::local_date_time();
    const int end =
        login_end_minutes(now.hour, now.minute, leading_number(run.duration_text.data()));
    return sys::fill_request_template(slot, run.teacher_id, run.class_name, now.day, now.month,
                                      end);
}

std::string trimmed_name(const raw_record& record) {
    std::string name(record.data(), sys::roster_name_width);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::string skipped_notice(const session& run, std::span<const raw_record> records,
                           const std::vector<std::size_t>& skipped) {
    std::string notice = text::stations_skipped;
    notice += std::to_string(2 * run.station_count);
    notice += text::stations_skipped_colon;
    for (std::size_t i = 0; i < skipped.size() && i < skipped_names_shown; ++i) {
        if (i > 0) notice += ", ";
        const raw_record& record = records[skipped[i]];
        notice +=
            trimmed_name(record) + " (" +
            std::string(record.data() + sys::roster_station_offset, sys::roster_station_width) +
            ")";
    }
    if (skipped.size() > skipped_names_shown) notice += ", ...";
    return notice;
}

request_outcome write_requests(session& run, std::span<raw_record> records,
                               std::vector<std::size_t>& skipped) {
    number_by_default(records);
    std::array<char, sys::request_slot_size> request{};
    const sys::autolog_result built = build_template(run, request);
    if (built == sys::autolog_teacher_id_too_long) {
        show_box(run, std::string(text::teacher_id_too_long) + text::esc_exit, box_kind::error);
        return request_outcome::failed;
    }
    if (built != sys::autolog_ok) {
        show_box(run, std::string(text::class_name_refused) + text::esc_exit, box_kind::error);
        return request_outcome::failed;
    }
    return update_request_file(run, [&](std::vector<char>& read) {
        fill_requests(records, run.station_count, request, read, skipped);
    });
}

// The roster's first 2N records as they are on disk; false when the roster
// is missing, empty or cannot be read.
bool read_raw_roster(const session& run, std::vector<raw_record>& records) {
    sys::roster_reader reader;
    if (reader.open(run.roster_path) != sys::autolog_ok || reader.length() == 0) return false;
    const std::uint32_t limit = static_cast<std::uint32_t>(2 * run.station_count);
    records.resize(std::min(reader.record_count(), limit));
    for (raw_record& record : records) {
        if (reader.read(record) != sys::autolog_ok) return false;
    }
    return !records.empty();
}

}  // namespace

void login_class(session& run) {
    show_status(run.screen, {});
    std::vector<raw_record> records;
    if (!read_raw_roster(run, records)) {
        show_no_students(run);
        return;
    }
    std::vector<std::size_t> skipped;
    if (write_requests(run, records, skipped) == request_outcome::written) {
        std::string notice = text::login_requested;
        if (!skipped.empty()) notice += skipped_notice(run, records, skipped);
        notice += text::esc_exit;
        show_box(run, notice, box_kind::notice);
    }
    wait_for_esc(run.screen);
    ui::remove_message(run.screen);
}

void stop_automatic_login(session& run) {
    show_status(run.screen, {});
    const request_outcome outcome = update_request_file(
        run, [](std::vector<char>& read) { std::fill(read.begin(), read.end(), ' '); });
    if (outcome == request_outcome::written) {
        show_box(run, std::string(text::login_cancelled) + text::esc_exit, box_kind::notice);
    }
    wait_for_esc(run.screen);
    ui::remove_message(run.screen);
}

}  // namespace alopt
