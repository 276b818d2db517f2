/*
 * Turns the raw bytes of one request slot into a login_request, or into a reason why there is
 * none. read_request_slot first sets aside slots that are wholly blank or zero, then checks the
 * line end, the text bytes, the date, the end time and the login name, returning at the first
 * failure. The request is filled in only after the last check, so a malformed reading carries
 * default fields beside its fault. No state is kept between calls.
 */
#include "sys/request_slot.h"

#include <algorithm>

#include "host/base/dos_text.h"

namespace sys {

namespace {

constexpr std::size_t class_width = 8;

bool all_bytes(std::span<const char> bytes, char value) {
    return std::all_of(bytes.begin(), bytes.end(), [value](char c) { return c == value; });
}

bool is_control(char c) {
    // As a signed char, bytes from 0x80 up would be negative and count as controls, so the
    // comparison is made unsigned and they pass as text.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// The field's text with the blanks at its end dropped.
std::string field(std::span<const char, request_slot_size> slot, std::size_t offset,
                  std::size_t width) {
    std::string_view text(slot.data() + offset, width);
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view{}
                                                      : text.substr(0, last + 1));
}

slot_reading malformed(std::string fault) {
    slot_reading reading;
    reading.state = slot_state::malformed;
    reading.fault = std::move(fault);
    return reading;
}

}  // namespace

bool plausible_login_name(std::string_view name) {
    // The length is settled before name[0] is read, since an empty name has no first character.
    if (name.empty() || name.size() > request_word_width) return false;
    const char first = host::dos_lower(name[0]);
    if (!((first >= 'a' && first <= 'z') || first == '_')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const char low = host::dos_lower(c);
        return (low >= 'a' && low <= 'z') || (low >= '0' && low <= '9') || low == '_' ||
               low == '.' || low == '-';
    });
}

slot_reading read_request_slot(std::span<const char, request_slot_size> slot) {
    // This has to come first: a blank or zeroed slot has no CR LF and would otherwise be reported
    // as malformed. The empty braces give the default state, slot_state::empty.
    if (all_bytes(slot, ' ') || all_bytes(slot, '\0')) return {};
    if (slot[request_line_end_offset] != '\r' || slot[request_line_end_offset + 1] != '\n')
        return malformed("no CR LF at its end");
    const auto text = slot.first<request_day_offset>();
    if (std::any_of(text.begin(), text.end(), is_control))
        return malformed("a control byte in its text");
    const int day = static_cast<unsigned char>(slot[request_day_offset]);
    const int month = static_cast<unsigned char>(slot[request_month_offset]);
    const int minute = static_cast<unsigned char>(slot[request_end_minute_offset]);
    const int hour = static_cast<unsigned char>(slot[request_end_hour_offset]);
    if (day < 1 || day > 31) return malformed("day " + std::to_string(day) + " out of range");
    if (month < 1 || month > 12)
        return malformed("month " + std::to_string(month) + " out of range");
    if (minute > 59) return malformed("end minute " + std::to_string(minute) + " out of range");
    const int end = hour * 60 + minute;
    // The hour has no check of its own; the sum bounds it. 25:38 makes 1538, exactly
    // request_end_maximum, and passes, while 25:39 is refused.
    if (end > request_end_maximum)
        return malformed("end " + std::to_string(hour) + ":" + std::to_string(minute) +
                         " later than any duration reaches");
    std::string login = field(slot, request_login_offset, request_word_width);
    // A blank inside the name would leave a second word behind it.
    if (!plausible_login_name(login)) return malformed("no account name in its login field");
    slot_reading reading;
    reading.state = slot_state::request;
    login_request& request = reading.request;
    request.teacher = field(slot, request_teacher_offset, teacher_id_maximum);
    request.class_name = field(slot, request_class_offset, class_width);
    request.login = host::dos_lower_case(login);
    request.first_name = field(slot, request_first_name_offset, request_word_width);
    request.last_name = field(slot, request_last_name_offset, request_word_width);
    request.day = day;
    request.month = month;
    request.end_minutes = end;
    return reading;
}

}  // namespace sys
