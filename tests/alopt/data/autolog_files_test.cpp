/*
 * Checks the file layer of class login byte by byte: the station count, the class paths and title,
 * the roster and the request file. The tests put files on a temporary network through host paths,
 * call the layer with SYS: paths, and compare the raw bytes that result. A roster is opened either
 * for reading, which yields a count and then the records in sequence, or for rewriting, where each
 * record goes to a given index. A request file is opened, read whole, changed in memory, written
 * whole and closed; until it is closed, a second open is refused.
 */
#include "alopt/data/autolog_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/dos_file.h"
#include "kit/temp_network.h"

using namespace alopt;
using namespace sys;

namespace {

// gtest builds a new fixture for each test, so no test sees the files of another. net has to stay
// declared before defaults, whose initializer already uses it.
struct autolog_fixture : ::testing::Test {
    temp_network net;
    std::string defaults = net.at("sys/LOGIN/AUTOLOG/sysdeflt.zep");
};

TEST_F(autolog_fixture, StationCountFromDefaultsFile) {
    struct count_case {
        const char* name;
        std::string bytes;  // "" with exists false: no file
        bool exists;
        int n;
    };
    // Byte 1 is the count; a missing file, a file too short to have that byte, or a 0 there gives
    // 50. The byte is read as unsigned, or 255 would come out negative. The explicit string
    // lengths keep 0 bytes that a plain literal would end at.
    const count_case cases[] = {
        {"no file", "", false, 50},
        {"empty file", "", true, 50},
        {"one byte", std::string(1, '\x1e'), true, 50},
        {"byte 1 zero", std::string("\x1e\0", 2), true, 50},
        {"byte 1 is 30", std::string("\x00\x1e", 2), true, 30},
        {"byte 0 has no effect",
         std::string("\xff\x1e"
                     "more",
                     6),
         true, 30},
        {"255 stations", std::string("\x01\xff", 2), true, 255},
    };
    for (const auto& c : cases) {
        // The cases share one path, so the file of the case before has to go, or a case without a
        // file would read it.
        std::filesystem::remove(defaults);
        if (c.exists) write_host_file(defaults, c.bytes);
        EXPECT_EQ(read_station_count(), c.n) << c.name;
    }
}

TEST(autolog_paths, ClassFilePathsAndRefusals) {
    struct path_case {
        std::string d, c;
        int result;
        std::string title_path;
        std::string roster_path;
    };
    const std::string d28(28, 'D');  // "\CLASSES\" + 28 + "\A\A.USE": 45 characters
    // A class name may have 8 characters and the roster path 45: "\CLASSES\" is 9, the folder 28
    // and "\A\A.USE" 8. One more D makes 46 and is refused. Empty names are not refused; they just
    // leave empty parts in the path.
    const path_case cases[] = {
        {"GRADE3", "MATH", 0, "\\CLASSES\\GRADE3\\MATH\\MATH.ITM",
         "\\CLASSES\\GRADE3\\MATH\\MATH.USE"},
        {"", "", 0, "\\CLASSES\\\\\\.ITM", "\\CLASSES\\\\\\.USE"},
        {"D", "CLASSNAM", 0, "\\CLASSES\\D\\CLASSNAM\\CLASSNAM.ITM",
         "\\CLASSES\\D\\CLASSNAM\\CLASSNAM.USE"},
        {"D", "CLASSNAME", autolog_class_name_too_long, "", ""},
        {d28, "A", 0, "\\CLASSES\\" + d28 + "\\A\\A.ITM", "\\CLASSES\\" + d28 + "\\A\\A.USE"},
        {d28 + "D", "A", autolog_roster_path_too_long, "", ""},
    };
    for (const auto& c : cases) {
        // Both start as "x", so a refused call has to empty them rather than leave them alone.
        std::string title = "x", roster = "x";
        EXPECT_EQ(class_file_paths(c.d, c.c, title, roster), c.result) << c.d << " " << c.c;
        EXPECT_EQ(title, c.title_path) << c.d << " " << c.c;
        EXPECT_EQ(roster, c.roster_path) << c.d << " " << c.c;
    }
    EXPECT_EQ(request_file_path("SYS:\\LOGIN\\AUTOLOG"), "SYS:\\LOGIN\\AUTOLOG\\autolog");
}

TEST_F(autolog_fixture, ClassTitleFile) {
    struct title_case {
        const char* name;
        std::string contents;
        const char* title;
    };
    // The first two bytes are skipped, and a caret, a line end or Ctrl-Z ends the title. Of the 40
    // bytes read, 38 can thus be title, which leaves room for the closing 0 in an array of 40.
    // "Art\x1a" and "after" are separate literals because the a would otherwise be read as part of
    // the hex escape.
    const title_case cases[] = {
        {"two bytes, ten characters and a caret", "01Ten chars!^more", "Ten chars!"},
        {"no caret", "01Whole title", "Whole title"},
        {"caret at once", "01^x", ""},
        {"line end ends it", "01Grade 3\r\nsecond line", "Grade 3"},
        {"only 40 bytes read", "01" + std::string(45, 'T'),
         "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"},
        {"shorter than two bytes", "1", ""},
        {"Ctrl-Z ends the text",
         "01Art\x1a"
         "after",
         "Art"},
    };
    for (const auto& c : cases) {
        write_host_file(net.at("sys/CLASSES/G3/ART/ART.ITM"), c.contents);
        char title[40];
        // With the array full of question marks, the closing 0 can only come from the call.
        std::memset(title, '?', sizeof title);
        EXPECT_EQ(read_title_file("SYS:\\CLASSES\\G3\\ART\\ART.ITM", title), 0) << c.name;
        EXPECT_STREQ(title, c.title) << c.name;
    }
    char title[40];
    // 2 is the DOS code for a file not found. The title is emptied then too, so no text of an
    // earlier read remains.
    EXPECT_EQ(read_title_file("SYS:\\CLASSES\\G3\\ART\\NONE.ITM", title), 2);
    EXPECT_STREQ(title, "");
}

// A roster record as other tools write it.
std::string roster_line(const std::string& name, const std::string& login,
                        const std::string& station) {
    // Every replacement is as long as what it replaces, which keeps the record at 70 bytes;
    // station must therefore have exactly three characters.
    std::string record(roster_record_size, ' ');
    record.replace(0, name.size(), name);
    record[25] = '#';
    record.replace(26, login.size(), login);
    // The login starts at 26, and bytes 36 to 64 hold a filler of 29 characters. No call here
    // interprets that filler, so a rewrite that rebuilt the record from name, login and station
    // would lose it.
    record.replace(36, 29, "kept-bytes-0123456789-abcdefg");
    record.replace(65, 3, station);
    record[68] = '\r';
    record[69] = '\n';
    return record;
}

TEST_F(autolog_fixture, RosterRecordsSurviveReadAndRewrite) {
    // The file is 3 * 70 + 5 = 215 bytes long. The five bytes at the end do not count as a record,
    // and a fourth read reports them as short.
    const std::string file = roster_line("SMITH, JOHN", "JSMITH", "   ") +
                             roster_line("DOE JANE", "JDOE", "034") +
                             roster_line("BROWN, AL", "ABROWN", "002") + "tail!";
    const std::string host_path = net.at("sys/CLASSES/G3/ART/ART.USE");
    write_host_file(host_path, file);

    int handle = -1;
    std::uint32_t count = 0;
    ASSERT_EQ(open_roster("SYS:\\CLASSES\\G3\\ART\\ART.USE", handle, count), 0);
    ASSERT_EQ(count, 3u);
    std::array<std::array<char, roster_record_size>, 3> records{};
    for (auto& record : records) ASSERT_EQ(read_roster_record(handle, record), 0);
    std::array<char, roster_record_size> extra{};
    EXPECT_EQ(read_roster_record(handle, extra), autolog_short_record);
    EXPECT_EQ(close_roster(handle), 0);
    // A blank station field reads as 0, which is also the value that blanks it again when it is
    // set.
    EXPECT_EQ(roster_station(records[0]), 0);
    EXPECT_EQ(roster_station(records[1]), 34);
    EXPECT_EQ(roster_station(records[2]), 2);

    // Rewritten unchanged in a new order, then with a station set.
    ASSERT_EQ(open_roster_for_rewrite("SYS:\\CLASSES\\G3\\ART\\ART.USE", handle), 0);
    // The index says where the record goes, not where it came from: the third record is written to
    // byte 0, the first to 70 and the second to 140. All were read beforehand, so overwriting them
    // loses nothing.
    ASSERT_EQ(write_roster_record(handle, 0, records[2]), 0);
    ASSERT_EQ(write_roster_record(handle, 1, records[0]), 0);
    ASSERT_EQ(write_roster_record(handle, 2, records[1]), 0);
    EXPECT_EQ(close_roster(handle), 0);
    // The tail is still there, so opening for rewrite does not truncate the file.
    EXPECT_EQ(read_host_file(host_path),
              file.substr(140, 70) + file.substr(0, 70) + file.substr(70, 70) + "tail!");

    set_roster_station(records[0], 34);
    set_roster_station(records[2], 0);
    // Only two records are written this time. The third place keeps JDOE from the rewrite before,
    // which shows that each write touches just its own 70 bytes.
    ASSERT_EQ(open_roster_for_rewrite("SYS:\\CLASSES\\G3\\ART\\ART.USE", handle), 0);
    ASSERT_EQ(write_roster_record(handle, 0, records[0]), 0);
    ASSERT_EQ(write_roster_record(handle, 1, records[2]), 0);
    EXPECT_EQ(close_roster(handle), 0);
    EXPECT_EQ(read_host_file(host_path), roster_line("SMITH, JOHN", "JSMITH", "034") +
                                             roster_line("BROWN, AL", "ABROWN", "   ") +
                                             file.substr(70, 70) + "tail!");
}

// 3 is the DOS code for a path not found: the class folder does not exist on this network. A
// failed open also sets the count to 0, so the 9 must not survive.
TEST_F(autolog_fixture, RosterIsNeverCreatedForRewrite) {
    int handle = -1;
    EXPECT_EQ(open_roster_for_rewrite("SYS:\\CLASSES\\G3\\ART\\ART.USE", handle), 3);
    std::uint32_t count = 9;
    EXPECT_NE(open_roster("SYS:\\NONE.USE", handle, count), 0);
    EXPECT_EQ(count, 0u);
}

TEST(autolog_request, TemplateLayout) {
    std::array<char, request_slot_size> slot{};
    // A request at 23:50 for 15 minutes ends at hour 24, minute 5.
    ASSERT_EQ(fill_request_template(slot, "TEACH01", "ART", 22, 12, 23 * 60 + 50 + 15), 0);
    // The teacher's ID has 10 bytes and the class 8, then 30 blanks are left for the student.
    // Behind them come plain byte values, not digits, with the minute before the hour: 1445
    // minutes are stored as 5 and 24. CR LF completes the 54 bytes.
    std::string expected(request_slot_size, ' ');
    expected.replace(0, 7, "TEACH01");
    expected.replace(10, 3, "ART");
    expected[48] = 22;
    expected[49] = 12;
    expected[50] = 5;
    expected[51] = 24;
    expected[52] = '\r';
    expected[53] = '\n';
    EXPECT_EQ(std::string(slot.data(), slot.size()), expected);

    struct refusal_case {
        const char* id;
        const char* class_name;
        int result;
    };
    // Ten characters of ID and eight of class name just fit; one more of either is refused.
    const refusal_case cases[] = {
        {"TENCHARSID", "EIGHTCHR", 0},
        {"ELEVENCHARS", "ART", autolog_teacher_id_too_long},
        {"T", "NINECHARS", autolog_class_name_too_long},
    };
    for (const auto& c : cases) {
        std::array<char, request_slot_size> before{};
        before.fill('z');
        std::array<char, request_slot_size> s = before;
        EXPECT_EQ(fill_request_template(s, c.id, c.class_name, 1, 1, 0), c.result) << c.id;
        if (c.result != 0) {
            // A refusal comes before the first byte is written, so the slot is not left half
            // filled.
            EXPECT_EQ(s, before) << c.id;
        }
    }
}

TEST_F(autolog_fixture, RequestSlotsAtTheirOffsets) {
    constexpr int n = 30;
    const std::string host_path = net.at("sys/LOGIN/AUTOLOG/autolog");
    const std::string path = request_file_path("SYS:\\LOGIN\\AUTOLOG");
    // Each station has two slots of 54 bytes, one per session, hence 108 bytes per station. The q
    // filling shows that the read really sets every byte to 0 for a new file.
    std::vector<char> slots(request_file_size(n), 'q');
    ASSERT_EQ(slots.size(), 30u * 108u);

    request_file file;
    ASSERT_EQ(open_request_file(path, file), 0);
    // The file is still held by the first open here, and that alone makes the second one busy.
    request_file other;
    EXPECT_EQ(open_request_file(path, other), autolog_busy) << "a second writer got in";
    ASSERT_EQ(read_request_slots(file, slots), 0);
    EXPECT_EQ(slots, std::vector<char>(slots.size(), '\0')) << "a new file reads as zeros";

    // Station 4 of the second session with N = 30 is station value 34: slot 33.
    std::array<char, request_slot_size> request{};
    ASSERT_EQ(fill_request_template(request, "T1", "ART", 3, 4, 600), 0);
    // With N = 30 the slot starts at 33 * 54 = 1782. Only the array changes here; the file gets
    // the request with the write of all slots.
    std::memcpy(slots.data() + request_slot_offset(n + 4), request.data(), request.size());
    ASSERT_EQ(write_request_slots(file, slots), 0);
    // Closing frees the semaphore, without which the later open of the same path would be refused
    // as busy.
    EXPECT_EQ(close_request_file(file), 0);

    const std::string written = read_host_file(host_path);
    ASSERT_EQ(written.size(), 30u * 108u);
    EXPECT_EQ(written.substr(33 * 54, 54), std::string(request.data(), request.size()));
    // The slots before and behind the request must still be zeros, so an offset wrong by even one
    // byte fails here.
    EXPECT_EQ(written.substr(0, 33 * 54), std::string(33 * 54, '\0'));
    EXPECT_EQ(written.substr(34 * 54), std::string(written.size() - 34 * 54, '\0'));
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes(path, attributes), 0);
    EXPECT_TRUE(attributes & host::attr_shareable);

    // The semaphore is free again, and the file is read back whole.
    ASSERT_EQ(open_request_file(path, file), 0);
    std::vector<char> again(request_file_size(n));
    ASSERT_EQ(read_request_slots(file, again), 0);
    EXPECT_EQ(std::string(again.begin(), again.end()), written);
    EXPECT_EQ(close_request_file(file), 0);
}

// A missing request file is created, but a missing folder is not. The handle stays at -1, so the
// caller has nothing to close.
TEST_F(autolog_fixture, RequestFileInMissingFolderCannotBeOpened) {
    request_file file;
    EXPECT_EQ(open_request_file("SYS:\\NOWHERE\\autolog", file), 3);
    EXPECT_EQ(file.handle, -1);
}

}  // namespace
