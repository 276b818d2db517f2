#include "login/decide/decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using login::local_time;

constexpr int stations = 30;

// A request file of 30 stations, every slot blank but those given.
struct request_file_bytes {
    std::vector<char> bytes = std::vector<char>(sys::request_file_size(stations), ' ');

    // A class login's request for `login` in slot `slot` (1..60): the day
    // and month, the end as minutes after that day's midnight.
    request_file_bytes& put(int slot, std::string_view login, int day, int month, int end) {
        const auto at = std::span(bytes)
                            .subspan(sys::request_slot_offset(slot))
                            .first<sys::request_slot_size>();
        EXPECT_EQ(sys::fill_request_template(at, "T01", "SCI5B", day, month, end), sys::autolog_ok);
        std::copy(login.begin(), login.end(), at.begin() + sys::request_login_offset);
        return *this;
    }
    request_file_bytes& raw(int slot, std::size_t offset, char value) {
        bytes[sys::request_slot_offset(slot) + offset] = value;
        return *this;
    }
};

struct row {
    const char* what;
    request_file_bytes file;
    std::optional<int> connection;
    local_time now;
    int slack;
    std::string login;  // "" when nobody is to be logged in
    int session;
    int slot;
};

void check(const row& r) {
    const login::decision found =
        login::choose_request(r.file.bytes, stations, r.connection, r.now, r.slack);
    if (r.login.empty()) {
        EXPECT_FALSE(found.chosen) << r.what << ": chose " << found.chosen->request.login;
        EXPECT_FALSE(found.reason.empty()) << r.what;
        return;
    }
    ASSERT_TRUE(found.chosen) << r.what << ": " << found.reason;
    EXPECT_EQ(found.chosen->request.login, r.login) << r.what;
    EXPECT_EQ(found.chosen->session, r.session) << r.what;
    EXPECT_EQ(found.chosen->slot, r.slot) << r.what;
}

const local_time morning{2026, 12, 24, 10, 0};

TEST(Decision, PicksThisStationsValidRequest) {
    const row rows[] = {
        {"valid", request_file_bytes{}.put(3, "KIM", 24, 12, 615), 3, morning, 2, "kim", 1, 3},
        {"at its end", request_file_bytes{}.put(3, "kim", 24, 12, 600), 3, morning, 0, "kim", 1, 3},
        {"expired by a minute", request_file_bytes{}.put(3, "kim", 24, 12, 599), 3, morning, 0, "",
         0, 0},
        {"expired by a minute, within the clock slack",
         request_file_bytes{}.put(3, "kim", 24, 12, 599), 3, morning, 2, "kim", 1, 3},
        {"expired beyond the clock slack", request_file_bytes{}.put(3, "kim", 24, 12, 597), 3,
         morning, 2, "", 0, 0},
        {"ends 99 minutes from now", request_file_bytes{}.put(3, "kim", 24, 12, 699), 3, morning, 0,
         "kim", 1, 3},
        {"ends 100 minutes from now", request_file_bytes{}.put(3, "kim", 24, 12, 700), 3, morning,
         0, "", 0, 0},
        {"tomorrow", request_file_bytes{}.put(3, "kim", 25, 12, 615), 3, morning, 2, "", 0, 0},
        {"yesterday", request_file_bytes{}.put(3, "kim", 23, 12, 615), 3, morning, 2, "", 0, 0},
        {"another station's", request_file_bytes{}.put(4, "kim", 24, 12, 615), 3, morning, 2, "", 0,
         0},
        {"another station's second session", request_file_bytes{}.put(34, "kim", 24, 12, 615), 3,
         morning, 2, "", 0, 0},
        {"second session", request_file_bytes{}.put(33, "lou", 24, 12, 615), 3, morning, 2, "lou",
         2, 33},
        {"first session before the second",
         request_file_bytes{}.put(3, "kim", 24, 12, 615).put(33, "lou", 24, 12, 615), 3, morning, 2,
         "kim", 1, 3},
        {"expired first session, valid second",
         request_file_bytes{}.put(3, "kim", 24, 12, 500).put(33, "lou", 24, 12, 615), 3, morning, 2,
         "lou", 2, 33},
        {"malformed first session, valid second",
         request_file_bytes{}
             .put(3, "kim", 24, 12, 615)
             .raw(3, sys::request_line_end_offset, 'x')
             .put(33, "lou", 24, 12, 615),
         3, morning, 2, "lou", 2, 33},
        {"station 1", request_file_bytes{}.put(1, "kim", 24, 12, 615), 1, morning, 2, "kim", 1, 1},
        {"station N, second session", request_file_bytes{}.put(60, "kim", 24, 12, 615), 30, morning,
         2, "kim", 2, 60},
        {"no connection number", request_file_bytes{}.put(3, "kim", 24, 12, 615), std::nullopt,
         morning, 2, "", 0, 0},
        {"connection number above N", request_file_bytes{}.put(30, "kim", 24, 12, 615), 31, morning,
         2, "", 0, 0},
        {"connection number 0", request_file_bytes{}.put(1, "kim", 24, 12, 615), 0, morning, 2, "",
         0, 0},
        {"30 February",
         request_file_bytes{}.put(3, "kim", 30, 2, 615),
         3,
         {2026, 3, 2, 10, 0},
         2,
         "",
         0,
         0},
        {"29 February of a leap year",
         request_file_bytes{}.put(3, "kim", 29, 2, 615),
         3,
         {2028, 2, 29, 10, 0},
         2,
         "kim",
         1,
         3},
    };
    for (const row& r : rows) check(r);
}

TEST(Decision, ClockEdges) {
    const row rows[] = {
        {"written 23:50 for 15 minutes, at midnight",
         request_file_bytes{}.put(3, "kim", 30, 12, 24 * 60 + 5),
         3,
         {2026, 12, 31, 0, 0},
         0,
         "kim",
         1,
         3},
        {"written 23:50 for 15 minutes, at 00:05",
         request_file_bytes{}.put(3, "kim", 30, 12, 24 * 60 + 5),
         3,
         {2026, 12, 31, 0, 5},
         0,
         "kim",
         1,
         3},
        {"written 23:50 for 15 minutes, at 00:06",
         request_file_bytes{}.put(3, "kim", 30, 12, 24 * 60 + 5),
         3,
         {2026, 12, 31, 0, 6},
         0,
         "",
         0,
         0},
        {"ends at 00:00 of its own day",
         request_file_bytes{}.put(3, "kim", 24, 12, 0),
         3,
         {2026, 12, 23, 23, 0},
         0,
         "kim",
         1,
         3},
        {"latest end, at its last minute",
         request_file_bytes{}.put(3, "kim", 24, 12, 25 * 60 + 38),
         3,
         {2026, 12, 25, 1, 38},
         0,
         "kim",
         1,
         3},
        {"latest end, a minute later",
         request_file_bytes{}.put(3, "kim", 24, 12, 25 * 60 + 38),
         3,
         {2026, 12, 25, 1, 39},
         0,
         "",
         0,
         0},
        {"31 December to 1 January",
         request_file_bytes{}.put(3, "kim", 31, 12, 24 * 60 + 30),
         3,
         {2027, 1, 1, 0, 10},
         0,
         "kim",
         1,
         3},
        {"31 December, late on 1 January",
         request_file_bytes{}.put(3, "kim", 31, 12, 24 * 60 + 30),
         3,
         {2027, 1, 1, 0, 40},
         0,
         "",
         0,
         0},
        {"1 January written within the slack before New Year",
         request_file_bytes{}.put(3, "kim", 1, 1, 90),
         3,
         {2026, 12, 31, 23, 50},
         2,
         "kim",
         1,
         3},
    };
    for (const row& r : rows) check(r);
}

TEST(Decision, RefusesAFileOfAnotherSize) {
    request_file_bytes file;
    file.put(3, "kim", 24, 12, 615);
    std::vector<char> shorter(file.bytes.begin(), file.bytes.end() - 1);
    std::vector<char> longer = file.bytes;
    longer.push_back(' ');
    for (const auto& bytes : {shorter, longer, std::vector<char>{}}) {
        const login::decision found = login::choose_request(bytes, stations, 3, morning, 2);
        EXPECT_FALSE(found.chosen) << bytes.size();
        EXPECT_NE(found.reason.find("bytes"), std::string::npos) << found.reason;
    }
}

TEST(Decision, SaysWhyOfBothSlots) {
    const login::decision found = login::choose_request(
        request_file_bytes{}.put(3, "kim", 24, 12, 500).bytes, stations, 3, morning, 2);
    EXPECT_EQ(found.reason, "slot 3 expired at 08:20; slot 33 empty");
}

TEST(Decision, ClockText) {
    EXPECT_EQ(login::clock_text(0), "00:00");
    EXPECT_EQ(login::clock_text(615), "10:15");
    EXPECT_EQ(login::clock_text(24 * 60 + 5), "00:05");
    EXPECT_EQ(login::clock_text(sys::request_end_maximum), "01:38");
}

}  // namespace
