// Whole runs of the menu, "Set Time Duration", "Login Class Automatically"
// and "Stop Automatic Login": the request slots written, the requests of
// other classes kept, and every refusal told.
#include <string>

#include "alopt/screens/texts.h"
#include "host/dos/dos_file.h"
#include "host/testmachine/test_backend.h"
#include "run_fixture.h"
#include "sys/autolog_files.h"
#include "ui/screen.h"

namespace {

using enum ui::key;

// Length of one request. The fields fill bytes 0 to 47, the day and month 48 and 49, the end
// minute and hour 50 and 51, and a CR LF 52 and 53. Two slots make 108 bytes, so the sizes below
// written as 50 * 108 are 100 slots.
constexpr std::size_t slot = 54;

class login_run : public alopt_test::zepalopt_run {
  protected:
    // The two downs move the bar from the first option to the login, and the Esc closes the box it
    // answers with. The menu is still up afterwards, so a test adds one more Esc to end the run.
    void login() { keys({down, down, enter, esc}); }
    void stop() { keys({down, down, down, enter, esc}); }
    // `index` counts from 0 while stations count from 1: station 052 is index 51, at byte 51 * 54
    // = 2754.
    std::string slot_of(const std::string& file, std::size_t index) const {
        return file.substr(index * slot, slot);
    }
    // Minutes since midnight now plus `duration`, for the end time.
    static int now_plus(int duration) {
        const host::dos_date_time now = host::local_date_time();
        return now.hour * 60 + now.minute + duration;
    }
    // The hour stands after the minute, so 14:35 is byte 51 = 14 and byte 50 = 35, giving 875. It
    // is comparable with now_plus().
    static int end_time(const std::string& request) {
        return static_cast<unsigned char>(request[51]) * 60 +
               static_cast<unsigned char>(request[50]);
    }
};

// A request as the consumer reads it: fields at their offsets.
std::string request_fields(const std::string& request) {
    // Bytes 48 to 51 are left out because they hold the date and end time, which change with the
    // clock; the tests check those on their own.
    return request.substr(0, 10) + "|" + request.substr(10, 8) + "|" + request.substr(18, 10) +
           "|" + request.substr(28, 10) + "|" + request.substr(38, 10) + "|" +
           request.substr(52, 2);
}

// The three names are written in three ways: comma and blank, blank alone, comma alone. Last and
// first name must come apart in each, and the THIRD of the first student must not reach the
// request.
TEST_F(login_run, WritesTheSlotsOfTheClassAndKeepsEveryOtherByte) {
    write_roster(roster_record_line("LAST, FIRST THIRD", "S2", "002") +
                 roster_record_line("DOE JANE", "S3", "003") +
                 roster_record_line("ROE,RITA", "S52", "052"));
    std::string before(50 * 108, '\0');
    // 251 is prime, so the pattern repeats only after 251 bytes and each of the 100 slots starts
    // with a different value. A slot written to the wrong place or shifted by a byte therefore
    // shows up in the comparison.
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>(i * 7 % 251);
    write_request_file(before);
    // The minute can change while the program runs, so the end time is worked out before and after
    // the run and either value is accepted. 15 minutes is what a run uses when no duration was
    // set.
    const int earliest = now_plus(15);
    login();
    keys({esc});
    EXPECT_EQ(run(), 0);
    const int latest = now_plus(15);
    EXPECT_TRUE(saw_box("Class Login Requested.", 'N'));

    const std::string after = request_file();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < 100; ++i) {
        // Stations 002, 003 and 052 own these slots; the other 97 must come back byte for byte.
        if (i == 1 || i == 2 || i == 51) continue;
        EXPECT_EQ(slot_of(after, i), slot_of(before, i)) << "slot " << i;
    }
    EXPECT_EQ(request_fields(slot_of(after, 1)),
              "TEACH01   |ART     |S2        |FIRST     |LAST      |\r\n");
    EXPECT_EQ(request_fields(slot_of(after, 2)),
              "TEACH01   |ART     |S3        |JANE      |DOE       |\r\n");
    EXPECT_EQ(request_fields(slot_of(after, 51)),
              "TEACH01   |ART     |S52       |RITA      |ROE       |\r\n");
    const host::dos_date_time today = host::local_date_time();
    EXPECT_EQ(after[1 * slot + 48], today.day);
    EXPECT_EQ(after[1 * slot + 49], today.month);
    const int end = end_time(slot_of(after, 1));
    EXPECT_TRUE(end == earliest || end == latest) << end;
}

// With blank stations the place in the roster decides the slot: the first record goes to slot 0,
// the second to slot 1. The places so given are not saved into the roster.
TEST_F(login_run, AClassWithoutStationsIsRequestedInRosterOrderAndItsRosterKept) {
    const std::string students = roster_record_line("A", "S1", "   ") +
                                 roster_record_line("B", "S2", "   ") +
                                 roster_record_line("C", "S3", "   ");
    write_roster(students);
    keys({down, down, f10, esc, esc});  // F10 starts an option as Enter does
    EXPECT_EQ(run(), 0);
    EXPECT_NE(host::dump_text().find("Please Wait ..."), std::string::npos)
        << "Esc in the menu ends with the notice";
    const std::string after = request_file();
    ASSERT_EQ(after.size(), 50u * 108u) << "a new file holds 2N slots";
    EXPECT_EQ(after.substr(0 * slot + 18, 2), "S1");
    EXPECT_EQ(after.substr(1 * slot + 18, 2), "S2");
    EXPECT_EQ(after.substr(2 * slot + 18, 2), "S3");
    // The slots nobody was given stay zero bytes in a new file, unlike the blanks that a stop
    // leaves.
    EXPECT_EQ(after.substr(3 * slot), std::string(after.size() - 3 * slot, '\0'));
    EXPECT_EQ(roster(), students);
}

TEST_F(login_run, OnlyTheFirst2NRecordsAreRead) {
    // N = 2 makes four slots, or 216 bytes. The fourth student still gets the last slot, and the
    // fifth record must leave no trace.
    set_station_count(2);
    std::string students;
    for (int i = 1; i <= 5; ++i)
        students += roster_record_line("N", "S" + std::to_string(i), "   ");
    write_roster(students);
    login();
    keys({esc});
    EXPECT_EQ(run(), 0);
    const std::string after = request_file();
    ASSERT_EQ(after.size(), 2u * 108u);
    EXPECT_EQ(after.substr(3 * slot + 18, 2), "S4");
    EXPECT_EQ(after.find("S5"), std::string::npos);
}

TEST_F(login_run, AStopThenALoginLeavesBlanksInTheOtherSlots) {
    write_roster(roster_record_line("A", "S7", "007"));
    // Filling the file with x shows that the stop overwrites each slot and does not just leave
    // blanks that were there before.
    write_request_file(std::string(50 * 108, 'x'));
    stop();
    keys({up, enter, esc, esc});  // the bar stays on the last option used
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw_box("Automatic Login is cancelled.", 'N'));
    const std::string after = request_file();
    ASSERT_EQ(after.size(), 50u * 108u);
    for (std::size_t i = 0; i < 100; ++i) {
        // Station 007 is index 6, the one slot the login fills after the stop has blanked all 100.
        if (i != 6) {
            EXPECT_EQ(slot_of(after, i), std::string(slot, ' ')) << "slot " << i;
        }
    }
    EXPECT_EQ(after.substr(6 * slot + 18, 2), "S7");
    // Rewriting the file must leave it shareable, so the attribute is read after both the stop and
    // the login.
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("SYS:\\LOGIN\\AUTOLOG\\AUTOLOG", attributes), host::dos_ok);
    EXPECT_TRUE(attributes & host::attr_shareable);
}

// Without ID in the environment the login still goes through: the teacher field is ten blanks and
// the class follows at byte 10. The notice is looked for in the whole screens, not among the
// boxes.
TEST_F(login_run, TeacherIdUnsetIsToldAndWrittenBlank) {
    write_roster(roster_record_line("A", "S1", "001"));
    login();
    keys({esc});
    EXPECT_EQ(run({"D=G3", "C=ART"}), 0);
    bool told = false;
    for (const std::string& screen : screens)
        told |= screen.find("Teacher Id is NULL") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(request_file().substr(0, 18), "          ART     ");
}

TEST_F(login_run, RefusalsWriteNothing) {
    struct refusal_case {
        const char* name;
        std::vector<std::string> environment;
        const char* told;
    };
    // ELEVENCHARS is one character over the limit. The second ID has only four characters, but a
    // CR LF inside it would break the line structure of the request, and it is refused with the
    // same message.
    const refusal_case cases[] = {
        {"ID over 10 characters",
         {"D=G3", "C=ART", "ID=ELEVENCHARS"},
         "The teacher identifier (ID) is longer than 10 characters."},
        {"ID holding CR LF",
         {"D=G3", "C=ART", "ID=T\r\nX"},
         "The teacher identifier (ID) is longer than 10 characters."},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_roster(roster_record_line("A", "S1", "001"));
        login();
        keys({esc});
        EXPECT_EQ(run(c.environment), 0);
        EXPECT_TRUE(saw_box(c.told, 'E'));
        EXPECT_FALSE(saw_box("Class Login Requested."));
        // A refusal comes before the request file is made, so not even an empty file may appear.
        EXPECT_FALSE(host_file_exists(net.at("sys/LOGIN/AUTOLOG/autolog")));
    }
}

TEST_F(login_run, ClassNameOver8CharactersIsToldAndTheMenuNotShown) {
    // No key is scripted: the program has to tell the error and end without waiting for the
    // teacher. NINECHARS is one character over the limit.
    keys({});
    EXPECT_EQ(run({"D=G3", "C=NINECHARS", "ID=T"}), 0);
    EXPECT_TRUE(saw_box("The class name (C) is longer than 8 characters.", 'E'));
    for (const std::string& screen : screens) {
        EXPECT_EQ(screen.find("Login Class Automatically"), std::string::npos);
    }
}

TEST_F(login_run, NoTitleFileIsToldForFiveSeconds) {
    // SetUp() has already written the title file, so it is taken away here, before the run.
    std::filesystem::remove(class_folder + "/ART.ITM");
    const std::uint64_t start = host::test_machine_state().now;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw_box("No Class Title Available", 'E'));
    // The test machine's clock counts timer ticks; at the PC's 18.2 a second, five seconds are 91.
    EXPECT_GE(host::test_machine_state().now - start, 91u);
    for (const std::string& screen : screens) {
        EXPECT_EQ(screen.find("Login Class Automatically"), std::string::npos);
    }
}

// No roster is written here, so the class has a title but no ART.USE. The name in the box comes
// from the title file.
TEST_F(login_run, NoStudentsIsToldAtLogin) {
    login();
    keys({esc});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw_box("There are no students in Art Class.", 'N'));
    EXPECT_FALSE(host_file_exists(net.at("sys/LOGIN/AUTOLOG/autolog")));
}

// 700 bytes that are no roster (no CR LF at the end of any record) made
// requests for ten "students"; now they count as no students.
TEST_F(login_run, JunkInsteadOfARosterRequestsNobody) {
    // A record is 70 bytes, so this has the length of exactly ten records and its size alone does
    // not give it away.
    write_roster(std::string(700, 'j'));
    login();
    keys({esc});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw_box("There are no students in Art Class.", 'N'));
    EXPECT_FALSE(host_file_exists(net.at("sys/LOGIN/AUTOLOG/autolog")));
}

// The last student's record lost its CR LF: the class is still a class.
TEST_F(login_run, ARecordWithoutItsLineEndIsRequested) {
    std::string students =
        roster_record_line("GOOD, GUS", "S5", "005") + roster_record_line("LAST, LEA", "S6", "006");
    // The second record starts at byte 70 and its CR LF stands 68 bytes into it, at 138 and 139.
    // The first record keeps its line end, which is what sets this roster apart from junk.
    students.replace(70 + 68, 2, "xx");
    write_roster(students);
    login();
    keys({esc});
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(saw_box("There are no students in Art Class.", 'N'));
    const std::string after = request_file();
    ASSERT_EQ(after.size(), 50u * 108u);
    EXPECT_EQ(after.substr(4 * slot + 18, 2), "S5");
    EXPECT_EQ(after.substr(5 * slot + 18, 2), "S6");
}

// One student with a good station is still requested while two are passed over: 150 is above 2N =
// 100, and x1y is no number. Both are named in one box, with the station as the roster has it.
TEST_F(login_run, AStationOutside2NIsSkippedAndTold) {
    write_roster(roster_record_line("GOOD, GUS", "S5", "005") +
                 roster_record_line("WILD, WANDA", "S150", "150") +
                 roster_record_line("ODD, OTTO", "SX", "x1y"));
    login();
    keys({esc});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(
        saw_box("Not requested, station outside 1 thru 100: WILD, WANDA (150), ODD, "
                "OTTO (x1y)",
                'N'));
    const std::string after = request_file();
    ASSERT_EQ(after.size(), 50u * 108u);
    EXPECT_EQ(after.substr(4 * slot + 18, 2), "S5");
    EXPECT_EQ(after.find("S150"), std::string::npos);
}

TEST_F(login_run, ABusyRequestFileIsToldAndNothingWritten) {
    write_roster(roster_record_line("A", "S1", "001"));
    const std::string before(50 * 108, 'k');
    write_request_file(before);
    // This object keeps the file locked until the test ends, through another spelling of the same
    // path. It lives in the same process as the run, so the lock has to work between two opens and
    // not just between two processes.
    sys::request_file other_teacher;
    ASSERT_EQ(other_teacher.open("F:\\login\\autolog\\AUTOLOG"), sys::autolog_ok);
    login();
    // After the refused login the bar is one above the stop, so a single down reaches it. Both
    // options must be refused, which makes two boxes.
    keys({down, enter, esc, esc});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(boxes.size(), 2u);
    for (const alopt_test::seen_box& box : boxes) {
        EXPECT_EQ(box.kind, 'E');
        EXPECT_NE(box.text.find("is in use by another teacher. Nothing was written"),
                  std::string::npos)
            << box.text;
    }
    EXPECT_FALSE(saw_box("Class Login Requested."));
    EXPECT_FALSE(saw_box("Automatic Login is cancelled."));
    EXPECT_EQ(request_file(), before);
}

TEST_F(login_run, TheDurationSetIsTheOneRequestsCarry) {
    struct duration_case {
        const char* name;
        std::string typed;
        ui::key ending;
        int minutes;
        const char* notice;
    };
    // The second case also shows that a duration lasts for one run only: the first case set 30,
    // yet after Esc the request carries 15 again.
    const duration_case cases[] = {
        {"30 confirmed with F10", "30", f10, 30, "New Default time is 30"},
        {"30 dropped with Esc", "30", esc, 15, nullptr},
        {"a blank field is 0 minutes", "  ", f10, 0, "New Default time is"},
    };
    for (const duration_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_roster(roster_record_line("A", "S1", "001"));
        // Boxes pile up over the runs of one test; a notice from the case before must not count
        // for this one.
        boxes.clear();
        keys({enter});
        type(c.typed);
        keys({c.ending});
        // F10 leads to a notice, and two Esc are needed before the menu takes keys again. Esc in
        // the field goes straight back, and further Esc there would end the program before the
        // login.
        if (c.ending == f10) keys({esc, esc});
        login();
        keys({esc});
        const int earliest = now_plus(c.minutes);
        EXPECT_EQ(run(), 0);
        const int latest = now_plus(c.minutes);
        if (c.notice) {
            EXPECT_TRUE(saw_box(c.notice, 'N'));
        }
        const int end = end_time(slot_of(request_file(), 0));
        EXPECT_TRUE(end == earliest || end == latest) << end;
    }
}

// The file lies in the folder SetUp() made current and belongs to the login option. The stop
// option, one down, has no help file and must say so.
TEST_F(login_run, HelpOnAnOptionFromTheCurrentDirectory) {
    write_host_file(net.at("sys/ZEPALOP4.HLP"), "$tLogin help$t Requests the class.$b[Esc]=Exit$b");
    keys({down, down, f1, esc, down, f1, esc, esc});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw_box("Requests the class.", 'H'));
    EXPECT_TRUE(saw_box("No Help Available", 'E'));
}

}  // namespace
