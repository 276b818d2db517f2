#include "sys/autolog_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/dos/dos_file.h"
#include "host/dos/dos_rewrite.h"
#include "kit/roster_record.h"
#include "kit/temp_network.h"

using namespace sys;

namespace {

// The members must stay in this order: the initializer of defaults calls net.at, so net has to be
// constructed first.
struct autolog_fixture : ::testing::Test {
    temp_network net;
    std::string defaults = net.at("sys/LOGIN/AUTOLOG/sysdeflt.zep");
};

// The count is byte 1 of the file taken as unsigned, so \xff gives 255 and not a negative number.
// A missing file, fewer than two bytes or a zero in byte 1 all fall back to 50.
TEST_F(autolog_fixture, StationCountFromDefaultsFile) {
    struct count_case {
        const char* name;
        std::string bytes;  // "" with exists false: no file
        bool exists;
        int n;
    };
    // Strings holding a zero byte are built with an explicit length. Without it "\x00\x1e" would
    // end at its first byte and turn into the empty file case.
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
        // Each case starts without the file of the case before it; remove does not fail when there
        // is nothing to delete.
        std::filesystem::remove(defaults);
        if (c.exists) write_host_file(defaults, c.bytes);
        EXPECT_EQ(sys::read_station_count(), c.n) << c.name;
        if (c.exists) {
            EXPECT_EQ(sys::station_count_of(c.bytes), c.n) << c.name << " (bytes)";
        }
    }
}

// Both paths are built from the folder name and the class name, and empty names are accepted.
TEST(autolog_paths, ClassFilePathsAndRefusals) {
    struct path_case {
        std::string d, c;
        sys::autolog_result result;
        std::string title_path;
        std::string roster_path;
    };
    const std::string d28(28, 'D');  // "\CLASSES\" + 28 + "\A\A.USE": 45 characters
    // The limits are tested on both sides: CLASSNAM has 8 characters and passes, CLASSNAME has 9
    // and is refused. With a folder of 28 characters the roster path has 45 and passes; one more D
    // makes 46 and is refused. A control character in the class name gives the same result as a
    // name that is too long.
    const path_case cases[] = {
        {"GRADE3", "MATH", sys::autolog_ok, "\\CLASSES\\GRADE3\\MATH\\MATH.ITM",
         "\\CLASSES\\GRADE3\\MATH\\MATH.USE"},
        {"", "", sys::autolog_ok, "\\CLASSES\\\\\\.ITM", "\\CLASSES\\\\\\.USE"},
        {"D", "CLASSNAM", sys::autolog_ok, "\\CLASSES\\D\\CLASSNAM\\CLASSNAM.ITM",
         "\\CLASSES\\D\\CLASSNAM\\CLASSNAM.USE"},
        {"D", "CLASSNAME", sys::autolog_class_name_too_long, "", ""},
        {"D", "AR\r\nT", sys::autolog_class_name_too_long, "", ""},
        {"D", "A\tB", sys::autolog_class_name_too_long, "", ""},
        {d28, "A", sys::autolog_ok, "\\CLASSES\\" + d28 + "\\A\\A.ITM",
         "\\CLASSES\\" + d28 + "\\A\\A.USE"},
        {d28 + "D", "A", sys::autolog_roster_path_too_long, "", ""},
    };
    for (const auto& c : cases) {
        // The strings start as "x" so that a refusal is seen to empty both of them; a caller
        // cannot go on with a path left from an earlier call.
        std::string title = "x", roster = "x";
        EXPECT_EQ(sys::class_file_paths(c.d, c.c, title, roster), c.result) << c.d << " " << c.c;
        EXPECT_EQ(title, c.title_path) << c.d << " " << c.c;
        EXPECT_EQ(roster, c.roster_path) << c.d << " " << c.c;
    }
    EXPECT_EQ(sys::request_file_path("SYS:\\LOGIN\\AUTOLOG"), "SYS:\\LOGIN\\AUTOLOG\\autolog");
}

// The title starts after the first two bytes and ends at a caret, a line end, a Ctrl-Z or the end
// of the 40 bytes read, whichever comes first.
TEST_F(autolog_fixture, ClassTitleFile) {
    struct title_case {
        const char* name;
        std::string contents;
        const char* title;
    };
    // The case of 45 letters makes a file of 47 bytes; 40 are read and two skipped, which leaves
    // 38 characters and room for the terminator in title[40]. The Ctrl-Z literal is split because
    // the "a" of "after" is a hex digit and would otherwise become part of the \x1a escape.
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
        // With the buffer full of question marks, a title that was not terminated would fail the
        // comparison instead of passing on zeros that happened to be there.
        std::memset(title, '?', sizeof title);
        EXPECT_EQ(sys::read_title_file("SYS:\\CLASSES\\G3\\ART\\ART.ITM", title), sys::autolog_ok)
            << c.name;
        EXPECT_STREQ(title, c.title) << c.name;
        // The text the file gives (its first 40 bytes up to a Ctrl-Z).
        const std::string text = c.contents.substr(0, c.contents.find('\x1a')).substr(0, 40);
        char from_text[40];
        // The same title must come from text already in memory, so the two ways of reading a title
        // cannot drift apart.
        sys::class_title_of(text, from_text);
        EXPECT_STREQ(from_text, c.title) << c.name << " (text)";
    }
    // The loop has created the folder, so the error is file not found and not path not found. The
    // buffer is left uninitialized here: the empty title has to be written by the failing call
    // itself.
    char title[40];
    EXPECT_EQ(sys::read_title_file("SYS:\\CLASSES\\G3\\ART\\NONE.ITM", title).dos_error(),
              host::dos_file_not_found);
    EXPECT_STREQ(title, "");
}

TEST_F(autolog_fixture, RosterRecordsReadAndReplacedWhole) {
    // Three records of 70 bytes and a tail of 5 make 215 bytes. The tail counts in length() but
    // not in record_count().
    const std::string file = roster_record_line("SMITH, JOHN", "JSMITH", "   ") +
                             roster_record_line("DOE JANE", "JDOE", "034") +
                             roster_record_line("BROWN, AL", "ABROWN", "002") + "tail!";
    const std::string host_path = net.at("sys/CLASSES/G3/ART/ART.USE");
    write_host_file(host_path, file);

    std::array<std::array<char, sys::roster_record_size>, 3> records{};
    {
        sys::roster_reader reader;
        ASSERT_EQ(reader.open("SYS:\\CLASSES\\G3\\ART\\ART.USE"), sys::autolog_ok);
        ASSERT_EQ(reader.record_count(), 3u);
        EXPECT_EQ(reader.length(), file.size());
        for (auto& record : records) ASSERT_EQ(reader.read(record), sys::autolog_ok);
        // The fourth read finds only the 5 bytes of the tail and must report a short record, not
        // hand them out as a student.
        std::array<char, sys::roster_record_size> extra{};
        EXPECT_EQ(reader.read(extra), sys::autolog_short_record);
    }
    // A blank station field reads as 0, meaning no digits are needed. "034" is decimal 34; read as
    // octal it would be 28.
    EXPECT_EQ(sys::roster_station(records[0]), 0);
    EXPECT_EQ(sys::roster_station(records[1]), 34);
    EXPECT_EQ(sys::roster_station(records[2]), 2);

    // The new contents replace the old whole; mode, group and attributes
    // stay with the file, and no temporary file is left beside it.
    ASSERT_EQ(chmod(host_path.c_str(), 0640), 0);
    ASSERT_EQ(host::set_file_attributes("SYS:\\CLASSES\\G3\\ART\\ART.USE",
                                        host::attr_archive | host::attr_shareable),
              host::dos_ok);
    sys::set_roster_station(records[0], 34);
    sys::set_roster_station(records[2], 0);
    // The new contents leave out the middle record and swap the other two. At 145 bytes they are
    // shorter than the old 215, so leftover old bytes would show. The records have no terminator,
    // hence the explicit 70.
    const std::string replaced =
        std::string(records[2].data(), 70) + std::string(records[0].data(), 70) + "tail!";
    ASSERT_EQ(sys::save_roster_file("SYS:\\CLASSES\\G3\\ART\\ART.USE", replaced), sys::autolog_ok);
    EXPECT_EQ(read_host_file(host_path), replaced);
    struct stat st {};
    ASSERT_EQ(stat(host_path.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission and set-id bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("SYS:\\CLASSES\\G3\\ART\\ART.USE", attributes),
              host::dos_ok);
    EXPECT_EQ(attributes, host::attr_archive | host::attr_shareable);
    // Only ART.USE may be in the folder; a temporary file left by the save would make the count 2.
    int entries = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(net.at("sys/CLASSES/G3/ART")))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// A file is a roster when a whole record ends in CR LF at offset 68; a
// record that lost its line end, before or after such a one, is read as a
// student. The bytes after the last whole record are kept as they are.
TEST_F(autolog_fixture, RecordsWithoutTheirLineEndAreNoRoster) {
    const std::string good = roster_record_line("A", "S1", "001");
    std::string torn = roster_record_line("B", "S2", "002");
    // Overwriting the CR at offset 68 spoils the line end but keeps the record at 70 bytes, so the
    // records after it stay aligned.
    torn[68] = ' ';
    // first_read is the result of a single read on a fresh reader, whole that of read_all on
    // another one. The open itself succeeds in every case, as the check for a roster comes with
    // the reading.
    struct junk_case {
        const char* name;
        std::string contents;
        sys::autolog_result first_read;
        sys::autolog_result whole;
    };
    // The leading blank moves each CR LF from offset 68 to 69, so no record matches although the
    // line ends are there. In the far case 300 torn records, 21000 bytes, stand before the good
    // one: the search for a whole record must not stop after some first part of the file.
    const junk_case cases[] = {
        {"700 bytes of junk", std::string(700, 'j'), sys::autolog_not_a_roster,
         sys::autolog_not_a_roster},
        {"records one byte off", " " + good + good, sys::autolog_not_a_roster,
         sys::autolog_not_a_roster},
        {"second record torn", good + torn, sys::autolog_ok, sys::autolog_ok},
        {"first record torn", torn + good, sys::autolog_ok, sys::autolog_ok},
        {"the only record torn", torn, sys::autolog_not_a_roster, sys::autolog_not_a_roster},
        {"torn records, a whole one far after them", std::string(70 * 300, 'j') + good,
         sys::autolog_ok, sys::autolog_ok},
        {"roster and a tail", good + good + "tail!", sys::autolog_ok, sys::autolog_ok},
        {"LF CR", good.substr(0, 68) + "\n\r", sys::autolog_not_a_roster,
         sys::autolog_not_a_roster},
    };
    const std::string host_path = net.at("sys/CLASSES/G3/ART/ART.USE");
    for (const auto& c : cases) {
        write_host_file(host_path, c.contents);
        sys::roster_reader first;
        ASSERT_EQ(first.open("SYS:\\CLASSES\\G3\\ART\\ART.USE"), sys::autolog_ok) << c.name;
        std::array<char, sys::roster_record_size> record{};
        EXPECT_EQ(first.read(record), c.first_read) << c.name;
        // The look past a torn record leaves the reader at the next one.
        if (c.first_read == sys::autolog_ok && c.contents.size() >= 140) {
            // A file of at least 140 bytes has a second record to read. With torn + good, the
            // first read must look ahead to the good record to accept the file, then go back; a
            // reader left at the end would fail here.
            EXPECT_EQ(first.read(record), sys::autolog_ok) << c.name;
        }
        // A new reader is used because the first has already moved past one or two records.
        sys::roster_reader whole;
        ASSERT_EQ(whole.open("SYS:\\CLASSES\\G3\\ART\\ART.USE"), sys::autolog_ok) << c.name;
        std::vector<char> bytes;
        EXPECT_EQ(whole.read_all(bytes), c.whole) << c.name;
    }
}

// A roster reached through a link inside the volume: the file it leads to
// takes the new contents and the link stays a link.
TEST_F(autolog_fixture, RosterBehindALinkIsReplacedWhereItLies) {
    write_host_file(net.at("sys/ROSTERS/ART.USE"), "old");
    std::filesystem::create_directories(net.at("sys/CLASSES/G3/ART"));
    std::filesystem::create_symlink(net.at("sys/ROSTERS/ART.USE"),
                                    net.at("sys/CLASSES/G3/ART/ART.USE"));
    ASSERT_EQ(sys::save_roster_file("SYS:\\CLASSES\\G3\\ART\\ART.USE", std::string("new")),
              sys::autolog_ok);
    // Renaming a new file over the link would turn ART.USE into a plain file and leave the roster
    // in ROSTERS with its old contents; this check and the next catch that.
    EXPECT_TRUE(std::filesystem::is_symlink(net.at("sys/CLASSES/G3/ART/ART.USE")));
    EXPECT_EQ(read_host_file(net.at("sys/ROSTERS/ART.USE")), "new");
}

TEST_F(autolog_fixture, RosterIsNeverCreatedAndReadOnlyIsKept) {
    // Not even the folder exists yet, so the error is path not found, and the save must not create
    // folder or file.
    EXPECT_EQ(
        sys::save_roster_file("SYS:\\CLASSES\\G3\\ART\\ART.USE", std::string("x")).dos_error(),
        host::dos_path_not_found);
    EXPECT_FALSE(host_file_exists(net.at("sys/CLASSES/G3/ART/ART.USE")));
    write_host_file(net.at("sys/CLASSES/G3/ART/ART.USE"), "old");
    ASSERT_EQ(host::set_file_attributes("SYS:\\CLASSES\\G3\\ART\\ART.USE", host::attr_read_only),
              host::dos_ok);
    // The read-only attribute makes the save fail before the contents change; the old text must
    // still be there afterwards.
    EXPECT_EQ(
        sys::save_roster_file("SYS:\\CLASSES\\G3\\ART\\ART.USE", std::string("new")).dos_error(),
        host::dos_access_denied);
    EXPECT_EQ(read_host_file(net.at("sys/CLASSES/G3/ART/ART.USE")), "old");
    sys::roster_reader reader;
    EXPECT_NE(reader.open("SYS:\\NONE.USE"), sys::autolog_ok);
    // A reader whose open failed counts no records, so a loop over record_count() does nothing.
    EXPECT_EQ(reader.record_count(), 0u);
}

// Where the folder takes no new file but the roster itself is writable, the
// roster is written in place, no old tail left behind. Run as root, the rewrite runs in a child as
// the unprivileged user, whom the folder's mode binds.
TEST_F(autolog_fixture, RosterInFolderWithoutWriteAccessIsWrittenInPlace) {
    const std::string folder = net.at("sys/CLASSES/G3/ART");
    // The old text has 23 characters and the new one 12. Writing in place without cutting the file
    // would leave 11 old ones at the end.
    write_host_file(folder + "/ART.USE", "old and longer contents");
    // Mode 0555 forbids new names in the folder, which rules out a temporary file beside the
    // roster, while 0666 on the roster still lets any user write to it.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(chmod((folder + "/ART.USE").c_str(), 0666), 0);
    // The loop strips one path component at a time until it reaches the temporary root, and opens
    // that to other users. Without search permission there, the unprivileged child could not reach
    // the roster at all.
    for (std::string up = folder; up.size() > 1; up = up.substr(0, up.rfind('/'))) {
        if (up.size() <= net.root.size()) {
            ASSERT_EQ(chmod(up.c_str(), 0755), 0);
            break;
        }
    }
    const std::string contents = "new contents";
    // The child reports only through its exit status, since a failed expectation in it would not
    // reach the parent: 0 for written in place, 90 when the user could not be changed, 91 when the
    // folder is writable after all, 92 for a replaced file, otherwise the DOS error. It leaves
    // with _exit so that the exit handlers and buffers copied from the parent are not run or
    // flushed twice.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group has to change first: once setuid has given up root, setgid would be refused.
        if (getuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(90);
        if (access(folder.c_str(), W_OK) == 0) _exit(91);
        // Starting from replaced means that a rewrite that does not report its way ends as 92 and
        // not as a success.
        host::rewrite_way way = host::rewrite_way::replaced;
        const host::dos_error rc = host::rewrite_file_whole(
            "SYS:\\CLASSES\\G3\\ART\\ART.USE", std::as_bytes(std::span(contents)), 0, &way);
        _exit(rc != host::dos_ok                   ? static_cast<int>(rc)
              : way == host::rewrite_way::in_place ? 0
                                                   : 92);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 91) GTEST_SKIP() << "this user writes into any folder";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_host_file(folder + "/ART.USE"), contents);
    // Deleting ART.USE needs write permission on its folder, so an ordinary user could not clear
    // the tree without this.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

// A slot is 54 bytes of blanks with the teacher ID at 0, the class name at 10, four raw byte
// values at 48 to 51 and CR LF at the end. The end time is given in minutes: 23 * 60 + 50 + 15 is
// 1445, which splits into hour 24 and minute 5. The hour is not wrapped to 0 at midnight, and the
// minute is stored before the hour.
TEST(autolog_request, TemplateLayout) {
    std::array<char, sys::request_slot_size> slot{};
    // A request at 23:50 for 15 minutes ends at hour 24, minute 5.
    ASSERT_EQ(sys::fill_request_template(slot, "TEACH01", "ART", 22, 12, 23 * 60 + 50 + 15),
              sys::autolog_ok);
    std::string expected(sys::request_slot_size, ' ');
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
        sys::autolog_result result;
    };
    // The first case fills both fields to their limits, 10 and 8 characters; one more is refused.
    // Control characters, \x7f among them, give the same result as a field that is too long.
    const refusal_case cases[] = {
        {"TENCHARSID", "EIGHTCHR", sys::autolog_ok},
        {"ELEVENCHARS", "ART", sys::autolog_teacher_id_too_long},
        {"T", "NINECHARS", sys::autolog_class_name_too_long},
        // CR LF inside a field would end the request record early.
        {"TE\r\nCH", "ART", sys::autolog_teacher_id_too_long},
        {"TEACH\x7f", "ART", sys::autolog_teacher_id_too_long},
        {"T", "A\r\nRT", sys::autolog_class_name_too_long},
        {"T", "A\x1bRT", sys::autolog_class_name_too_long},
    };
    for (const auto& c : cases) {
        std::array<char, sys::request_slot_size> before{};
        // The fill of z shows that a refused call leaves the slot untouched, with no half written
        // request in it.
        before.fill('z');
        std::array<char, sys::request_slot_size> s = before;
        EXPECT_EQ(sys::fill_request_template(s, c.id, c.class_name, 1, 1, 0), c.result) << c.id;
        if (c.result != sys::autolog_ok) {
            EXPECT_EQ(s, before) << c.id;
        }
    }
}

TEST_F(autolog_fixture, RequestSlotsAtTheirOffsets) {
    constexpr int n = 30;
    const std::string host_path = net.at("sys/LOGIN/AUTOLOG/autolog");
    const std::string path = sys::request_file_path("SYS:\\LOGIN\\AUTOLOG");
    // The file holds two sessions of 30 stations at 54 bytes each, 3240 in all. The buffer starts
    // as q so that the zeros expected later must come from read_slots.
    std::vector<char> slots(sys::request_file_size(n), 'q');
    ASSERT_EQ(slots.size(), 30u * 108u);

    std::array<char, sys::request_slot_size> request{};
    ASSERT_EQ(sys::fill_request_template(request, "T1", "ART", 3, 4, 600), sys::autolog_ok);
    {
        sys::request_file file;
        ASSERT_EQ(file.open(path), sys::autolog_ok);
        // The semaphore also shuts out a second request_file in the same process, and the refused
        // object stays closed.
        sys::request_file other;
        EXPECT_EQ(other.open(path), sys::autolog_busy) << "a second writer got in";
        EXPECT_FALSE(other.is_open());
        ASSERT_EQ(file.read_slots(slots), sys::autolog_ok);
        EXPECT_EQ(slots, std::vector<char>(slots.size(), '\0')) << "a new file reads as zeros";
        // Station 4 of the second session with N = 30 is station value 34: slot 33.
        std::memcpy(slots.data() + sys::request_slot_offset(n + 4), request.data(), request.size());
        ASSERT_EQ(file.write_slots(slots), sys::autolog_ok);
    }  // closed, made shareable and the semaphore given back by the destructor

    const std::string written = read_host_file(host_path);
    ASSERT_EQ(written.size(), 30u * 108u);
    // Station value 34 is slot 33 counted from zero, at byte 33 * 54 = 1782. The next two checks
    // make sure that the 1782 bytes before it and the 1404 after it are still zero.
    EXPECT_EQ(written.substr(33 * 54, 54), std::string(request.data(), request.size()));
    EXPECT_EQ(written.substr(0, 33 * 54), std::string(33 * 54, '\0'));
    EXPECT_EQ(written.substr(34 * 54), std::string(written.size() - 34 * 54, '\0'));
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes(path, attributes), host::dos_ok);
    EXPECT_TRUE(attributes & host::attr_shareable);

    sys::request_file file;
    // This open succeeds only because the destructor of the first request_file gave the semaphore
    // back at the end of its block.
    ASSERT_EQ(file.open(path), sys::autolog_ok);
    std::vector<char> again(sys::request_file_size(n));
    ASSERT_EQ(file.read_slots(again), sys::autolog_ok);
    EXPECT_EQ(std::string(again.begin(), again.end()), written);
    EXPECT_EQ(file.close(), sys::autolog_ok);
}

// The request folder is written by every teacher: "autolog" made a link to
// a roster made "Login Class Automatically" overwrite that roster. A link
// (to a file there or not yet there) or a second name is refused now and
// nothing is written through it.
TEST_F(autolog_fixture, PlantedRequestFileIsRefused) {
    const std::string roster = net.at("sys/CLASSES/G3/ART/ART.USE");
    const std::string request = net.at("sys/LOGIN/AUTOLOG/autolog");
    const std::string path = sys::request_file_path("SYS:\\LOGIN\\AUTOLOG");
    // A plain function pointer is enough because the lambdas capture nothing. The symbolic links
    // ignore the first argument and use targets relative to sys/LOGIN/AUTOLOG, where two steps up
    // lead to sys.
    struct planted_case {
        const char* name;
        void (*plant)(const std::string& victim, const std::string& request);
    };
    const planted_case cases[] = {
        {"link to a roster",
         [](const std::string&, const std::string& at) {
             std::filesystem::create_symlink("../../CLASSES/G3/ART/ART.USE", at);
         }},
        {"link to a file not there yet",
         [](const std::string&, const std::string& at) {
             std::filesystem::create_symlink("../../CLASSES/G3/ART/NEW.USE", at);
         }},
        {"second name of a roster",
         [](const std::string& victim, const std::string& at) {
             std::filesystem::create_hard_link(victim, at);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The roster must exist before the plant, as a hard link needs a file to point to.
        // Removing the request name deletes just the link or second name of the last case, not the
        // roster, and frees the name for the next one.
        write_host_file(roster, "the roster");
        std::filesystem::remove(request);
        c.plant(roster, request);
        sys::request_file file;
        EXPECT_EQ(file.open(path).dos_error(), host::dos_access_denied);
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(read_host_file(roster), "the roster");
        // Opening a link to a missing file with permission to create would make NEW.USE in the
        // roster folder.
        EXPECT_FALSE(host_file_exists(net.at("sys/CLASSES/G3/ART/NEW.USE")));
    }
}

// Every spelling of the request file takes one semaphore: drive letter or
// volume, any case, either separator, "." and ".." on the way.
TEST_F(autolog_fixture, OneSemaphoreForEverySpellingOfTheRequestFile) {
    sys::request_file holder;
    ASSERT_EQ(holder.open("SYS:\\LOGIN\\AUTOLOG\\autolog"), sys::autolog_ok);
    // The name is the volume with the full path in capitals, although the file was opened as
    // "autolog"; drive F: must resolve to SYS: to reach the same name.
    EXPECT_EQ(holder.semaphore_name(), "SYS:\\LOGIN\\AUTOLOG\\AUTOLOG");
    const char* spellings[] = {"F:\\LOGIN\\AUTOLOG\\autolog", "sys:\\login\\autolog\\AUTOLOG",
                               "SYS:\\LOGIN\\.\\..\\LOGIN\\AUTOLOG\\Autolog",
                               "f:/login/autolog/autolog"};
    for (const char* spelling : spellings) {
        sys::request_file other;
        EXPECT_EQ(other.open(spelling), sys::autolog_busy) << spelling;
    }
    EXPECT_EQ(holder.close(), sys::autolog_ok);
    sys::request_file after;
    // After the close the semaphore is free for another spelling as well, so the refusals above
    // came from the holder and not from the paths.
    EXPECT_EQ(after.open("F:\\LOGIN\\AUTOLOG\\AUTOLOG"), sys::autolog_ok);
}

TEST_F(autolog_fixture, RequestFileInMissingFolderCannotBeOpened) {
    sys::request_file file;
    // Opening creates a missing request file but not a missing folder; the DOS error comes back
    // wrapped as an autolog result.
    EXPECT_EQ(file.open("SYS:\\NOWHERE\\autolog"), sys::autolog_from_dos(host::dos_path_not_found));
    EXPECT_FALSE(file.is_open());
}

}  // namespace
