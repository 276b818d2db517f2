// "Login Class Automatically" and "Stop Automatic Login": the class's
// requests written into the shared request file, or every request blanked,
// each under the request file's semaphore.
#include <array>
#include <string>
#include <vector>

#include "alopt/assign/requests.h"
#include "alopt/data/autolog_files.h"
#include "alopt/screens/actions.h"
#include "alopt/screens/class_roster.h"
#include "alopt/screens/frame.h"
#include "alopt/screens/program_state.h"
#include "alopt/screens/texts.h"
#include "host/dos_file.h"
#include "ui/message.h"
#include "ui/screen.h"

namespace alopt {

namespace {

// Names listed in the notice of skipped stations before "...".
constexpr std::size_t skipped_names_shown = 8;

enum class [[nodiscard]] request_outcome{written, failed};

// The failure box (kind "E") with the request file's path; left open for
// the caller, who waits for Esc and takes it down.
request_outcome fail_with(const char* prefix) {
    program.message_text = prefix;
    program.message_text += program.request_file_path;
    program.message_text += text::esc_exit;
    show_box(program.message_text, box_kind::error);
    program.message_text.clear();
    return request_outcome::failed;
}

request_outcome fail_busy() {
    std::string message = text::request_file_busy;
    message += program.request_file_path;
    message += text::request_file_busy_end;
    message += text::esc_exit;
    show_box(message, box_kind::error);
    return request_outcome::failed;
}

// The file's request of this class as the template: teacher, class, date
// and end time.
autolog_result build_template(request_slot slot) {
    // On the status line, where the box that follows leaves it in view.
    if (!program.id_set) show_status(text::teacher_id_null);
    const host::dos_date_time now = host::local_date_time();
    const int end =
        login_end_minutes(now.hour, now.minute, leading_number(program.duration_text.data()));
    return fill_request_template(slot, program.id, program.c, now.day, now.month, end);
}

std::string trimmed_name(const raw_record& record) {
    std::string name(record.data(), roster_name_width);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::string skipped_notice(std::span<const raw_record> records,
                           const std::vector<std::size_t>& skipped) {
    std::string notice = text::stations_skipped;
    notice += std::to_string(2 * program.station_count);
    notice += text::stations_skipped_colon;
    for (std::size_t i = 0; i < skipped.size() && i < skipped_names_shown; ++i) {
        if (i > 0) notice += ", ";
        const raw_record& record = records[skipped[i]];
        notice += trimmed_name(record) + " (" +
                  std::string(record.data() + roster_station_offset, roster_station_width) + ")";
    }
    if (skipped.size() > skipped_names_shown) notice += ", ...";
    return notice;
}

request_outcome write_requests(std::span<raw_record> records, std::vector<std::size_t>& skipped) {
    program.message_text.clear();
    static_cast<void>(number_by_default(records));
    std::array<char, request_slot_size> request{};
    switch (build_template(request)) {
        case autolog_ok:
            break;
        case autolog_teacher_id_too_long:
            show_box(std::string(text::teacher_id_too_long) + text::esc_exit, box_kind::error);
            return request_outcome::failed;
        default:
            show_box(std::string(text::class_name_refused) + text::esc_exit, box_kind::error);
            return request_outcome::failed;
    }
    std::vector<char> slots(request_file_size(program.station_count), '\0');
    request_file file;
    const autolog_result opened = file.open(program.request_file_path);
    if (opened == autolog_busy) return fail_busy();
    if (opened != autolog_ok) return fail_with(text::cant_open);
    if (file.read_slots(slots) != autolog_ok) return fail_with(text::cant_read);
    fill_requests(records, program.station_count, request, slots, skipped);
    if (file.write_slots(slots) != autolog_ok) return fail_with(text::cant_write);
    if (file.close() != autolog_ok) return fail_with(text::cant_write);
    return request_outcome::written;
}

// The roster's first 2N records as they are on disk; false when the roster
// is missing, empty or cannot be read.
bool read_raw_roster(std::vector<raw_record>& records) {
    roster_reader reader;
    if (reader.open(program.roster_path) != autolog_ok || reader.length() == 0) return false;
    const std::uint32_t limit = static_cast<std::uint32_t>(2 * program.station_count);
    records.resize(std::min(reader.record_count(), limit));
    for (raw_record& record : records) {
        if (reader.read(record) != autolog_ok) return false;
    }
    return !records.empty();
}

}  // namespace

void login_class() {
    show_status({});
    program.message_text.clear();
    std::vector<raw_record> records;
    if (!read_raw_roster(records)) {
        show_no_students();
        return;
    }
    std::vector<std::size_t> skipped;
    if (write_requests(records, skipped) == request_outcome::written) {
        std::string notice = text::login_requested;
        if (!skipped.empty()) notice += skipped_notice(records, skipped);
        notice += text::esc_exit;
        show_box(notice, box_kind::notice);
    }
    wait_for_esc();
    ui::remove_message();
}

void stop_automatic_login() {
    show_status({});
    program.message_text.clear();
    std::vector<char> slots(request_file_size(program.station_count), '\0');
    const auto outcome = [&]() -> request_outcome {
        request_file file;
        const autolog_result opened = file.open(program.request_file_path);
        if (opened == autolog_busy) return fail_busy();
        if (opened != autolog_ok) return fail_with(text::cant_open);
        if (file.read_slots(slots) != autolog_ok) return fail_with(text::cant_read);
        std::fill(slots.begin(), slots.end(), ' ');
        if (file.write_slots(slots) != autolog_ok) return fail_with(text::cant_write);
        if (file.close() != autolog_ok) return fail_with(text::cant_write);
        return request_outcome::written;
    }();
    if (outcome == request_outcome::written) {
        show_box(std::string(text::login_cancelled) + text::esc_exit, box_kind::notice);
    }
    wait_for_esc();
    ui::remove_message();
    program.message_text.clear();
}

}  // namespace alopt
