/*
 * Checks how the fixed-size slot of a login request is read back and told apart as a request,
 * empty or malformed. Most tests start from one well-formed slot, built as a class login builds
 * it, and change single bytes at the named offsets. The last test checks the rule for login names
 * by itself.
 */
#include "sys/request_slot.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using slot_bytes = std::array<char, sys::request_slot_size>;

// A slot as a class login writes it: teacher, class, login, first and last
// name, 24 December, ending 10:15.
slot_bytes written_slot(std::string_view login = "KIM") {
    // The template is filled first and the names are laid over it. They are copied without
    // padding, so the rest of each name field keeps what the template put there.
    slot_bytes slot{};
    // The end is given in minutes since midnight: 10 * 60 + 15 = 615.
    EXPECT_EQ(sys::fill_request_template(slot, "T01", "SCI5B", 24, 12, 10 * 60 + 15),
              sys::autolog_ok);
    std::copy(login.begin(), login.end(), slot.begin() + sys::request_login_offset);
    const std::string_view first = "Ann", last = "Lee";
    std::copy(first.begin(), first.end(), slot.begin() + sys::request_first_name_offset);
    std::copy(last.begin(), last.end(), slot.begin() + sys::request_last_name_offset);
    return slot;
}

TEST(RequestSlot, ReadsWhatAClassLoginWrites) {
    const sys::slot_reading reading = sys::read_request_slot(written_slot());
    ASSERT_EQ(reading.state, sys::slot_state::request) << reading.fault;
    // The login was written as KIM and is expected in lower case, while the other names keep their
    // case and lose their padding.
    const sys::login_request want{"T01", "SCI5B", "kim", "Ann", "Lee", 24, 12, 615};
    EXPECT_EQ(reading.request, want);
}

TEST(RequestSlot, BlanksAndZerosAreNoRequest) {
    // A slot of blanks has no CR LF either, yet it counts as empty and not as malformed as in the
    // "no CR" row below.
    slot_bytes blanks;
    blanks.fill(' ');
    EXPECT_EQ(sys::read_request_slot(blanks).state, sys::slot_state::empty);
    EXPECT_EQ(sys::read_request_slot(slot_bytes{}).state, sys::slot_state::empty);
}

TEST(RequestSlot, RefusesEachMalformedField) {
    struct row {
        const char* what;
        std::size_t offset;
        char value;
    };
    // Day and month are tried just outside 1 to 31 and 1 to 12. Control characters are refused
    // behind the visible text too: teacher + 3 is the first byte after "T01". An X at login + 4
    // makes "KIM X", a second word after a blank.
    const row rows[] = {
        {"no CR", sys::request_line_end_offset, ' '},
        {"no LF", sys::request_line_end_offset + 1, '\0'},
        {"day 0", sys::request_day_offset, 0},
        {"day 32", sys::request_day_offset, 32},
        {"month 0", sys::request_month_offset, 0},
        {"month 13", sys::request_month_offset, 13},
        {"minute 60", sys::request_end_minute_offset, 60},
        {"hour 26", sys::request_end_hour_offset, 26},
        {"control in teacher", sys::request_teacher_offset + 3, '\n'},
        {"control in class", sys::request_class_offset + 7, '\x1b'},
        {"control in first name", sys::request_first_name_offset, '\x7f'},
        {"control in last name", sys::request_last_name_offset + 9, '\0'},
        {"blank login", sys::request_login_offset, ' '},
        {"second word in login", sys::request_login_offset + 4, 'X'},
        {"login begins with a digit", sys::request_login_offset, '9'},
        {"login begins with a dash", sys::request_login_offset, '-'},
        {"login with a slash", sys::request_login_offset + 1, '/'},
        {"login with a high byte", sys::request_login_offset + 1, '\x82'},
    };
    for (const row& r : rows) {
        // Built anew for each row, so that the one changed byte is the sole fault.
        slot_bytes slot = written_slot();
        slot[r.offset] = r.value;
        const sys::slot_reading reading = sys::read_request_slot(slot);
        EXPECT_EQ(reading.state, sys::slot_state::malformed) << r.what;
        // A malformed slot must also come with a text that says why.
        EXPECT_FALSE(reading.fault.empty()) << r.what;
    }
}

TEST(RequestSlot, EndsUpToTheLatestADurationReaches) {
    struct row {
        int hour, minute;
        bool valid;
    };
    // An end may lie past midnight: 25:38, which is minute 1538, is the last one accepted, and
    // 25:39 is refused.
    const row rows[] = {
        {0, 0, true}, {23, 59, true}, {25, 38, true}, {25, 39, false}, {26, 0, false}};
    for (const row& r : rows) {
        slot_bytes slot = written_slot();
        // Hour and minute are stored as plain byte values, not as digits.
        slot[sys::request_end_hour_offset] = static_cast<char>(r.hour);
        slot[sys::request_end_minute_offset] = static_cast<char>(r.minute);
        const sys::slot_reading reading = sys::read_request_slot(slot);
        EXPECT_EQ(reading.state == sys::slot_state::request, r.valid) << r.hour << ":" << r.minute;
        if (r.valid) {
            // The minutes run on past 1440: 25:38 must read as 1538, not as 98.
            EXPECT_EQ(reading.request.end_minutes, r.hour * 60 + r.minute);
        }
    }
}

TEST(RequestSlot, PlausibleLoginNames) {
    // Ten characters are the most allowed. An underscore may come first, while dot, dash and
    // digits are accepted further on.
    for (const char* name : {"kim", "KIM", "_svc", "a.b-c_9", "tenletters"})
        EXPECT_TRUE(sys::plausible_login_name(name)) << name;
    // "elevenchars" is one character too long; the dash and the digit are refused because they
    // come first.
    for (const char* name : {"", "elevenchars", "-rf", "9lives", "a b", "a/b", "a\"b", "a$b"})
        EXPECT_FALSE(sys::plausible_login_name(name)) << name;
}

}  // namespace
