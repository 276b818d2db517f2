// The pure assignment rules: sorting, fitting into a range, sessions, and
// the requests built from roster records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alopt/assign/requests.h"
#include "alopt/assign/stations.h"

using namespace alopt;

namespace {

// Entries from "NAME:STA" texts (station as stored, three characters).
std::vector<roster_entry> entries_of(const std::vector<std::string>& texts) {
    std::vector<roster_entry> out;
    for (const std::string& text : texts) {
        // The record is blank except for name and station, so it has no CR LF at its end. Each
        // text needs its colon: what stands before it becomes the name at byte 0, and the three
        // characters after it go into the station field unchanged.
        raw_record record{};
        record.fill(' ');
        const std::size_t colon = text.find(':');
        text.copy(record.data(), colon);
        text.copy(record.data() + sys::roster_station_offset, 3, colon + 1);
        out.push_back(arrange_for_display(record));
    }
    return out;
}

// "NAME:STA M" per entry, in list order.
std::vector<std::string> shown(const std::vector<roster_entry>& entries) {
    std::vector<std::string> out;
    for (const roster_entry& e : entries) {
        // The display line holds 25 characters of name and, right behind them, three of station
        // and one for the session mark. Station 2 in the second session therefore reads "A:002B",
        // and a first session ends in a blank.
        std::string name(e.line.data(), 25);
        name.erase(name.find_last_not_of(' ') + 1);
        out.push_back(name + ":" + std::string(e.line.data() + 25, 4));
    }
    return out;
}

// A is first in the roster but must end up last by station: C and F hold station 2 in the first
// session and keep their roster order, and the B mark sorts behind both. B and E, without a
// station, go to the front.
TEST(roster_sort, ByStationIsStableWithTheSecondSessionAfterTheFirst) {
    auto entries = entries_of({"A:003", "B:   ", "C:002", "D:001", "E:   ", "F:002"});
    set_station(entries[0], 2, true);  // A: 2 B
    sort_by_station(entries);
    EXPECT_EQ(shown(entries), (std::vector<std::string>{"B:    ", "E:    ", "D:001 ", "C:002 ",
                                                        "F:002 ", "A:002B"}));
    sort_by_name(entries);
    EXPECT_EQ(shown(entries).front(), "A:002B");
    EXPECT_EQ(shown(entries).back(), "F:002 ");
}

// Even numbers get station 7 and odd ones none, so the sorted list runs N1, N3 ... N4999 and then
// N0, N2 ... N4998. The numbers may fall only once, at index 2500, which the loop skips; an
// unstable sort would make them fall elsewhere too. stoi stops at the colon.
TEST(roster_sort, FiveThousandEqualEntriesKeepTheirOrder) {
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back("N" + std::to_string(i) + ":" + (i % 2 ? "   " : "007"));
    auto entries = entries_of(texts);
    sort_by_station(entries);
    const std::vector<std::string> lines = shown(entries);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (i == 2500) continue;  // the first station after those without one
        ASSERT_LT(std::stoi(lines[i - 1].substr(1)), std::stoi(lines[i].substr(1))) << i;
    }
}

TEST(roster_fit, FittingAndNumberingCases) {
    struct fit_case {
        const char* name;
        std::vector<std::string> roster;
        int n, first, last;
        std::vector<std::string> want;  // in list order
    };
    // In the second case D stands before A because the list is already in station order, blank D
    // first, when A loses its 10. With n = 50 a stored 053 means station 3, second session: A
    // keeps the mark while B holds 003, and becomes a plain 003 when nobody has station 3 in the
    // first session.
    const fit_case cases[] = {
        {"nobody assigned: numbered from the first in roster order",
         {"A:   ", "B:   ", "C:   ", "D:   ", "E:   "},
         50,
         10,
         12,
         {"A:010 ", "B:011 ", "C:012 ", "D:    ", "E:    "}},
        {"outside the range loses the station",
         {"A:010", "B:011", "C:012", "D:   "},
         50,
         11,
         50,
         {"D:    ", "A:    ", "B:011 ", "C:012 "}},
        {"stored second sessions come back with their mark",
         {"A:053", "B:003"},
         50,
         1,
         50,
         {"B:003 ", "A:003B"}},
        {"a second session without a first one loses its mark",
         {"A:053", "B:004"},
         50,
         1,
         50,
         {"A:003 ", "B:004 "}},
        {"nobody left in range: the class is numbered",
         {"A:030", "B:031"},
         50,
         1,
         2,
         {"A:001 ", "B:002 "}},
    };
    for (const fit_case& c : cases) {
        auto entries = entries_of(c.roster);
        fit_to_range(entries, c.n, {c.first, c.last});
        EXPECT_EQ(shown(entries), c.want) << c.name;
    }
}

// Station 7 starts full, A in the first session and B in the second, so C is refused and keeps 12.
// When A moves to 9, B moves up into the first session of 7, which opens the second one for C.
TEST(roster_sessions, AssignAndRelease) {
    auto entries = entries_of({"A:007", "B:007", "C:012"});
    set_station(entries[1], 7, true);
    EXPECT_EQ(assign_station(entries, 2, 7), assign_outcome::refused);
    EXPECT_EQ(shown(entries)[2], "C:012 ");
    EXPECT_EQ(assign_station(entries, 0, 7), assign_outcome::first_session) << "no change";
    EXPECT_EQ(assign_station(entries, 0, 9), assign_outcome::first_session);
    EXPECT_EQ(shown(entries), (std::vector<std::string>{"A:009 ", "B:007 ", "C:012 "}));
    EXPECT_EQ(assign_station(entries, 2, 7), assign_outcome::second_session);
    EXPECT_EQ(shown(entries)[2], "C:007B");
    release_station(entries, 2);  // a second session releases nothing
    EXPECT_EQ(shown(entries)[1], "B:007 ");
    // The mark is folded into the number by adding N: 7 B becomes 7 + 50 = 57.
    stations_for_disk(entries, 50);
    EXPECT_EQ(shown(entries), (std::vector<std::string>{"A:009 ", "B:007 ", "C:057 "}));
}

TEST(roster_disk, RestoredRecordKeepsEveryByteButTheStation) {
    raw_record record{};
    // Each byte gets a value of its own, '!' up to 'f', so one that moved or got lost in the
    // display form shows. The last two are 'e' and 'f', yet the restored record must end in CR LF,
    // so restoring writes the line end itself.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>('!' + i);
    roster_entry entry = arrange_for_display(record);
    set_station(entry, 34, false);
    raw_record out{};
    restore_for_disk(entry, out);
    for (std::size_t i = 0; i < 65; ++i) EXPECT_EQ(out[i], record[i]) << i;
    EXPECT_EQ(std::string(out.data() + 65, 5), "034\r\n");
}

TEST(requests, NameWordsEndTimeAndNumbers) {
    raw_record record{};
    record.fill(' ');
    std::string("LAST, FIRST THIRD").copy(record.data(), 17);
    std::string("LOGIN").copy(record.data() + 26, 5);
    std::array<char, sys::request_slot_size> slot{};
    slot.fill('z');
    // Only bytes 18 to 47 may change: login, first name and last name, ten characters each, with
    // the third word dropped. The z on either side shows that the rest of the slot is left alone.
    fill_student(slot, record);
    EXPECT_EQ(std::string(slot.data() + 18, 30), "LOGIN     FIRST     LAST      ");
    EXPECT_EQ(slot[17], 'z');
    EXPECT_EQ(slot[48], 'z');

    // A name ended by a 0 byte, and words over 10 characters cut.
    record.fill(' ');
    // The length is given because the text holds a 0 byte, where a plain literal would end. The Y
    // behind it must not reach the slot.
    std::string("ABCDEFGHIJKLM,X\0Y", 17).copy(record.data(), 17);
    fill_student(slot, record);
    EXPECT_EQ(std::string(slot.data() + 28, 20), "X         ABCDEFGHIJ");

    // The end time does not wrap at midnight: 23:50 plus 15 minutes is 1445, which the template
    // splits into hour 24 and minute 5.
    EXPECT_EQ(login_end_minutes(23, 50, 15), 24 * 60 + 5);
    std::array<char, sys::request_slot_size> request{};
    ASSERT_EQ(sys::fill_request_template(request, "T", "C", 1, 2, login_end_minutes(23, 50, 15)),
              sys::autolog_ok);
    EXPECT_EQ(request[51], 24);
    EXPECT_EQ(request[50], 5);

    struct number_case {
        const char* text;
        int value;
    };
    // Blanks around the digits do not matter, and a text without digits counts as 0.
    for (const number_case& c :
         {number_case{"15", 15}, {" 7", 7}, {"  ", 0}, {"", 0}, number_case{"30", 30}, {"9 ", 9}}) {
        EXPECT_EQ(leading_number(c.text), c.value) << c.text;
    }
}

// The second call must change nothing: numbering again would put 002 over the 009 in the middle.
TEST(requests, DefaultNumberingOnlyWhenFirstAndLastHaveNone) {
    std::vector<raw_record> records(3);
    for (auto& r : records) r.fill(' ');
    number_by_default(records);
    EXPECT_EQ(std::string(records[2].data() + 65, 3), "003");
    sys::set_roster_station(records[1], 9);  // first and last now have stations
    number_by_default(records);
    EXPECT_EQ(std::string(records[1].data() + 65, 3), "009");
}

}  // namespace
