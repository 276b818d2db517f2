// Whole runs of "Assign Workstations": the range form, fitting, numbering,
// editing stations in the list and saving the roster.
#include <map>
#include <string>

#include "alopt/screens/texts.h"
#include "host/dos/dos_file.h"
#include "run_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/screen.h"

namespace {

using enum ui::key;

// The keys of a test are laid down before run() is called, so each script has to hold the whole
// session in advance, with an Esc for each box that comes up and a last one to leave the menu. The
// roster file is judged after run() has returned.
class assign_run : public alopt_test::zepalopt_run {
  protected:
    // Menu option 2, the range, then the list.
    void open_list(const std::string& first, const std::string& how_many) {
        // This counts on the menu standing on its first option, so it fits the first visit of a
        // run; a second visit needs Enter alone. The final F10 accepts the form, and a further F10
        // from the test saves the list.
        keys({down, enter});
        type(first);
        keys({tab});
        type(how_many);
        keys({f10});
    }
    // Station of each login in the saved roster, in file order.
    std::vector<std::pair<std::string, std::string>> saved_stations() const {
        const std::string file = roster();
        std::vector<std::pair<std::string, std::string>> out;
        // Records are 70 bytes, with the login at 26 and the station at 65. The loop stops when
        // fewer than 70 bytes are left, so a short tail is not taken for a student.
        for (std::size_t at = 0; at + 70 <= file.size(); at += 70) {
            std::string login = file.substr(at + 26, 10);
            login.erase(login.find_last_not_of(' ') + 1);
            out.emplace_back(login, file.substr(at + 65, 3));
        }
        return out;
    }
    // This is for tests in which the order of the file does not matter. The logins must differ,
    // since a map keeps one station for each.
    std::map<std::string, std::string> station_of() const {
        const auto list = saved_stations();
        return {list.begin(), list.end()};
    }
};

std::string five_students() {
    // No student has a station, so fitting this class numbers it from the first workstation of the
    // range.
    return roster_record_line("ADAMS, ANN", "S1", "   ") +
           roster_record_line("BAKER, BOB", "S2", "   ") +
           roster_record_line("CLARK, CY", "S3", "   ") +
           roster_record_line("DAVIS, DI", "S4", "   ") +
           roster_record_line("EVANS, ED", "S5", "   ");
}

// The first pass stores S1 to S3 on 10 to 12. The second range is 11 to 50, so S1 loses station 10
// while S2 and S3 keep theirs. The list was in station order by then, S4 and S5 in front, which is
// why S1 comes third in the saved file.
TEST_F(assign_run, NumbersAClassThenFitsItIntoANewRange) {
    write_roster(five_students());
    open_list("010", "003");
    keys({f10});
    // Again with first 11 and 50 workstations (cut to N = 50).
    keys({enter});
    type("011");
    keys({tab});
    type("050");
    // The first F10 accepts the form, the second saves the list, and Esc leaves the menu.
    keys({f10, f10, esc});
    EXPECT_EQ(run(), 0);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"S4", "   "}, {"S5", "   "}, {"S1", "   "}, {"S2", "011"}, {"S3", "012"}};
    EXPECT_EQ(saved_stations(), want);
    EXPECT_TRUE(saw_box(alopt::text::assigning, 'N'));
}

// Three workstations from 10 on serve five students, so S4 and S5 stay without a station. They
// also stay at the end of the file: numbering a class does not sort the blanks to the front.
TEST_F(assign_run, FirstNumberingFollowsTheRosterOrder) {
    write_roster(five_students());
    open_list("010", "003");
    keys({f10, esc});
    EXPECT_EQ(run(), 0);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"S1", "010"}, {"S2", "011"}, {"S3", "012"}, {"S4", "   "}, {"S5", "   "}};
    EXPECT_EQ(saved_stations(), want);
    // Only the stations changed: every other byte is as the tools wrote it.
    const std::string before = five_students();
    const std::string after = roster();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Bytes 65 to 67 of each record hold the station and are the only ones that may differ.
        if (i % 70 < 65 || i % 70 >= 68) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
}

// With N = 50 a stored 053 is station 3 in the second session. It is listed behind the 003 of the
// first session and goes back to disk as 053, now as the second record, because the save follows
// the list.
TEST_F(assign_run, SecondSessionsShownWithTheirMarkAndStoredBack) {
    write_roster(roster_record_line("ONE", "S1", "053") + roster_record_line("TWO", "S2", "003"));
    open_list("001", "050");
    keys({f10, esc});
    EXPECT_EQ(run(), 0);
    bool shown = false;
    for (const std::string& screen : screens) {
        // Both lines have to be on the same screen; the blank after TWO's 003 shows that the first
        // session has no mark.
        shown |= screen.find("TWO                      003 ") != std::string::npos &&
                 screen.find("ONE                      003B") != std::string::npos;
    }
    EXPECT_TRUE(shown) << "both students on station 3, the second marked B";
    const std::vector<std::pair<std::string, std::string>> want = {{"S2", "003"}, {"S1", "053"}};
    EXPECT_EQ(saved_stations(), want);
}

// One edit of the first line, with the stations expected in the file afterwards. When box is set,
// the script also needs one more Esc.
struct edit_case {
    const char* name;
    std::string edited_to;  // typed into the station field of the first line
    std::map<std::string, std::string> want;
    const char* box;  // a box the teacher must have seen, or null
};

TEST_F(assign_run, EditingStationsInTheList) {
    // In station order: S1 on 7, S2 on 7 B (stored 57), S3 on 12.
    const std::string students = roster_record_line("AA", "S1", "007") +
                                 roster_record_line("BB", "S2", "057") +
                                 roster_record_line("CC", "S3", "012");
    // S1 shares station 7 with S2, so when S1 leaves it, by moving to 9 or by being blanked, S2 is
    // promoted and is stored as 007 instead of 057. In the last case S1 types the 7 he already
    // holds: nothing changes, and no box is expected.
    const edit_case cases[] = {
        {"7 edited to 9 moves the second session of 7 up",
         "009 ",
         {{"S1", "009"}, {"S2", "007"}, {"S3", "012"}},
         nullptr},
        {"blanks take the station away",
         "    ",
         {{"S1", "   "}, {"S2", "007"}, {"S3", "012"}},
         nullptr},
        {"a station above N is refused",
         "051 ",
         {{"S1", "007"}, {"S2", "057"}, {"S3", "012"}},
         "Invalid station number. Valid numbers are 1 thru 50."},
        {"a station used in both sessions is refused",
         "007 ",
         {{"S1", "007"}, {"S2", "057"}, {"S3", "012"}},
         nullptr},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_roster(students);
        // Boxes add up over runs, so without this a box of an earlier case could satisfy a later
        // one.
        boxes.clear();
        open_list("001", "050");
        // F4 opens the station field of the current line, here S1. The four characters typed cover
        // the three digits and the mark column.
        keys({f4});
        type(c.edited_to);
        keys({f10});
        // A refusal puts up a box that takes an Esc before F10 can save the list.
        if (c.box) keys({esc});
        keys({f10, esc});
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(station_of(), c.want);
        if (c.box) {
            EXPECT_TRUE(saw_box(c.box, 'E'));
        }
    }
}

// AA and BB fill both sessions of station 7, so CC gets the box and keeps 12.
TEST_F(assign_run, BothSessionsTakenRefusesAThirdStudent) {
    write_roster(roster_record_line("AA", "S1", "007") + roster_record_line("BB", "S2", "057") +
                 roster_record_line("CC", "S3", "012"));
    open_list("001", "050");
    keys({ui::key::end, f4});  // CC, the last line
    type("007 ");
    keys({f10, esc, f10, esc});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw_box("Station number exists for both sessions.", 'E'));
    EXPECT_EQ(station_of().at("S3"), "012");
}

// Both sorts would put AMY first, while the file has ZED first, so a save by either sort key or by
// Esc would show as a changed file.
TEST_F(assign_run, EscKeepsTheRosterAndSortsDoNotSave) {
    const std::string students =
        roster_record_line("ZED", "S1", "002") + roster_record_line("AMY", "S2", "001");
    write_roster(students);
    open_list("001", "050");
    keys({f3, f2, esc, esc});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(roster(), students);
}

// The list opens in station order, ZED first. F3 turns it round, and F10 writes the records in
// that new order, each with its own station.
TEST_F(assign_run, SortByNameThenSaveWritesTheListOrder) {
    write_roster(roster_record_line("ZED", "S1", "001") + roster_record_line("AMY", "S2", "002"));
    open_list("001", "050");
    keys({f3, f10, esc});
    EXPECT_EQ(run(), 0);
    const std::vector<std::pair<std::string, std::string>> want = {{"S2", "002"}, {"S1", "001"}};
    EXPECT_EQ(saved_stations(), want);
}

// Esc does not get round the check of the first field: the box comes up on the first Esc, and the
// other two lead back out. The list is not reached, so the roster stays as it was.
TEST_F(assign_run, FirstWorkstationZeroIsToldEvenOnEsc) {
    write_roster(five_students());
    keys({down, enter});
    type("000");
    keys({esc, esc, esc});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(
        saw_box("Workstation IDs are numbered 1 thru 50. Up to 50 workstations are "
                "allowed on the Network.",
                'E'));
    EXPECT_EQ(roster(), five_students());
}

// An empty file and one of five bytes both hold no whole record. The script types no range, as the
// box comes up without one.
TEST_F(assign_run, NoStudentsIsTold) {
    for (const std::string& contents : {std::string(), std::string("short")}) {
        write_roster(contents);
        boxes.clear();
        keys({down, enter, esc, esc});
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(saw_box("There are no students in Art Class.", 'N'));
    }
}

// A file whose records do not end in CR LF is no roster: it was listed as
// a class and F10 rewrote it; now it is told as no students and kept.
TEST_F(assign_run, JunkInsteadOfARosterIsNotListedNorWritten) {
    // The blank in front moves each CR LF one byte too late, so neither record has it at bytes 68
    // and 69. The file is 141 bytes long, enough for two records, so its size alone does not give
    // it away; the same goes for 700 bytes of j.
    const std::string records_shifted =
        " " + roster_record_line("A", "S1", "   ") + roster_record_line("B", "S2", "   ");
    for (const std::string& contents : {std::string(700, 'j'), records_shifted}) {
        write_roster(contents);
        boxes.clear();
        open_list("001", "010");
        keys({f10, esc, esc});
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(saw_box("There are no students in Art Class.", 'N'));
        EXPECT_EQ(roster(), contents);
    }
}

// A class whose fifth record lost its CR LF was refused whole as "no
// students"; the record is a student, and the save puts its CR LF back.
TEST_F(assign_run, ARecordWithoutItsLineEndIsListedAndMended) {
    std::string students = five_students();
    // Byte 4 * 70 + 68 = 348 is where the fifth record's CR LF starts. The other four still have
    // theirs, which sets this file apart from junk, where no record has one.
    students.replace(4 * 70 + 68, 2, "  ");
    write_roster(students);
    open_list("001", "005");
    keys({f10, esc});
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(saw_box("There are no students in Art Class.", 'N'));
    const std::vector<std::pair<std::string, std::string>> want = {
        {"S1", "001"}, {"S2", "002"}, {"S3", "003"}, {"S4", "004"}, {"S5", "005"}};
    EXPECT_EQ(saved_stations(), want);
    EXPECT_EQ(roster().substr(4 * 70 + 68, 2), "\r\n");
}

TEST_F(assign_run, ASaveThatFailsIsToldAndLeavesTheRoster) {
    write_roster(five_students());
    // Read-only still lets the class be read and listed; it is the opening for the save that
    // fails. The second of the later Esc keys is there for the box.
    ASSERT_EQ(host::set_file_attributes("F:\\CLASSES\\G3\\ART\\ART.USE", host::attr_read_only),
              host::dos_ok);
    open_list("010", "003");
    keys({f10, esc, esc});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw_box("Unable to open \\CLASSES\\G3\\ART\\ART.USE", 'E'));
    EXPECT_EQ(roster(), five_students());
}

}  // namespace

namespace {

TEST_F(assign_run, ListOfARosterWithAShortTailKeepsTheTail) {
    // 215 bytes: three records and five bytes that are no record.
    const std::string students = roster_record_line("A", "S1", "   ") +
                                 roster_record_line("B", "S2", "   ") +
                                 roster_record_line("C", "S3", "   ") + "tail!";
    write_roster(students);
    // F1 in the list reads this file from the root of the volume, so it has to be in place before
    // run().
    write_host_file(net.at("sys/ZEPALO4.HLP"), "$tList help$t The list of students.");
    open_list("001", "050");
    // Ins and Del do nothing in this list except beep, one beep each. The first Esc closes the
    // help, so that F10 reaches the list and saves it.
    keys({ui::key::ins, ui::key::del, ui::key::f1, esc, f10, esc});
    EXPECT_EQ(run(), 0);
    bool three = false;
    for (const std::string& screen : screens) three |= screen.find(" of 3") != std::string::npos;
    EXPECT_TRUE(three) << "the list counts three students";
    EXPECT_TRUE(saw_box("The list of students.", 'H')) << "F1 shows zepalo4.hlp";
    EXPECT_EQ(widget_test::error_beeps(), 2) << "Ins and Del beep";
    const std::string after = roster();
    // The save writes the three records in place and does not cut the file, so the five bytes from
    // 210 on survive. The third station is at 2 * 70 + 65 = 205.
    ASSERT_EQ(after.size(), 215u);
    EXPECT_EQ(after.substr(210), "tail!");
    EXPECT_EQ(after.substr(65, 3), "001");
    EXPECT_EQ(after.substr(140 + 65, 3), "003");
}

}  // namespace
