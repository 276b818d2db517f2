/*
 * Tests the table of counted file names, which is stored on disk as pairs of lines, a name and
 * then its count. The update tests build a table through extras_list::add, change it with
 * update_extras and compare the whole table as text, so order, letter case and counts are checked
 * together. The read tests send the same bytes through a file on a temporary network and through
 * memory and expect equal outcomes. The write tests look at the bytes on disk and at what else
 * lies in the folder, after a success and after a refusal.
 */
#include "apup/data/extras.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "kit/temp_network.h"

using namespace apup;

namespace {

// An extras table for a test, shown as "NAME=count;" per entry.
struct extras_list {
    extras_table table;

    // A failed ASSERT_EQ returns from add alone, so the calling test goes on with the entries
    // added so far.
    void add(const char* name, int times) {
        bool not_listed = false;
        for (int i = 0; i < times; ++i)
            ASSERT_EQ(update_extras(table, 'I', name, not_listed), sys::data_ok);
    }
    std::string text() const {
        std::string out;
        for (const extras_entry& entry : table)
            out += entry.file_name + "=" + std::to_string(entry.use_count) + ";";
        return out;
    }
};

struct update_case {
    const char* name;
    const char* before;  // entries added with 'I': name and count
    char mode;
    const char* file;
    sys::data_result result;
    // Expected value of the out-parameter: true when the name was not in the table before the
    // call, for 'I' as well as 'D', and also for a refused name.
    bool not_listed;
    const char* after;
};

TEST(extras, UpdateRules) {
    // Names are stored in upper case and matched in either case: 'D' with "a.dll" takes A.DLL from
    // 3 to 2. At count 1 the entry itself goes and the others keep their order.
    const update_case cases[] = {
        {"remove at count 3", "A.DLL=3", 'D', "a.dll", sys::data_ok, false, "A.DLL=2;"},
        {"remove at count 1", "A.DLL=1,B.DLL=1,C.DLL=2", 'D', "B.dll", sys::data_ok, false,
         "A.DLL=1;C.DLL=2;"},
        {"remove the last entry", "A.DLL=1,B.DLL=1", 'D', "B.DLL", sys::data_ok, false, "A.DLL=1;"},
        {"remove one not listed", "A.DLL=2", 'D', "X.DLL", sys::data_ok, true, "A.DLL=2;"},
        {"add a new name", "", 'I', "readme.txt", sys::data_ok, true, "README.TXT=1;"},
        {"count up", "README.TXT=1", 'i', "ReadMe.Txt", sys::data_ok, false, "README.TXT=2;"},
        {"name too long", "", 'I', "averylongname.txt", sys::data_invalid, true, ""},
        {"empty name", "", 'I', "", sys::data_invalid, true, ""},
    };
    for (const auto& c : cases) {
        extras_list list;
        std::string before = c.before;
        while (!before.empty()) {
            const std::size_t comma = before.find(',');
            const std::string item = before.substr(0, comma);
            const std::size_t eq = item.find('=');
            list.add(item.substr(0, eq).c_str(), std::stoi(item.substr(eq + 1)));
            // The last item has no comma, and npos + 1 wraps to 0, which would give the same item
            // again without end; hence the explicit empty string.
            before = comma == std::string::npos ? "" : before.substr(comma + 1);
        }
        // Starts as the opposite of what is expected, so a call that leaves it unset fails the
        // next check.
        bool not_listed = !c.not_listed;
        EXPECT_EQ(update_extras(list.table, c.mode, c.file, not_listed), c.result) << c.name;
        EXPECT_EQ(not_listed, c.not_listed) << c.name;
        EXPECT_EQ(list.text(), c.after) << c.name;
    }
}

TEST(extras, FullTableRefusesANewName) {
    extras_list list;
    // F0.DAT to F49.DAT fill the table to its limit of 50 entries.
    for (int i = 0; i < 50; ++i) list.add(("F" + std::to_string(i) + ".DAT").c_str(), 1);
    const std::string before = list.text();
    bool not_listed = false;
    EXPECT_EQ(update_extras(list.table, 'I', "NEW.DAT", not_listed), sys::data_table_full);
    EXPECT_EQ(list.text(), before);
    // A listed name needs no new entry, so counting up still works in a full table.
    EXPECT_EQ(update_extras(list.table, 'I', "F7.DAT", not_listed), sys::data_ok);
    EXPECT_FALSE(not_listed);
}

struct read_case {
    const char* name;
    std::string contents;
    sys::data_result result;
    // The table after the read, even a failed one: entries before the bad name stay.
    const char* entries;
};

TEST(extras, ReadCases) {
    std::string fifty_five;
    for (int i = 0; i < 55; ++i) fifty_five += "F" + std::to_string(i) + "\r\n1\r\n";
    // A count is read from its leading digits: "12x" gives 12, "abc" gives 0, " +7" gives 7, and
    // 99999 is held at 32767. A bad count is no error, but a bad name is.
    const read_case cases[] = {
        {"two entries", "A.DLL\r\n3\r\nB.DLL\r\n1\r\n", sys::data_ok, "A.DLL=3;B.DLL=1;"},
        {"not a number", "A.DLL\r\nabc\r\nB.DLL\r\n-2\r\n", sys::data_ok, "A.DLL=0;B.DLL=-2;"},
        {"digits then text, range", "A\r\n12x\r\nB\r\n99999\r\nC\r\n +7\r\n", sys::data_ok,
         "A=12;B=32767;C=7;"},
        {"missing count line", "A.DLL\r\n", sys::data_ok, "A.DLL=0;"},
        {"empty", "", sys::data_ok, ""},
        {"name too long", "A.DLL\r\n1\r\nABCDEFGHIJKLMN\r\n1\r\n", sys::data_invalid, "A.DLL=1;"},
        {"empty name", "\r\n1\r\nA.DLL\r\n1\r\n", sys::data_invalid, ""},
    };
    temp_network net;
    for (const auto& c : cases) {
        write_host_file(net.at("vol1/EXTRAS.ZEP"), c.contents);
        extras_list list;
        EXPECT_EQ(read_extras("VOL1:\\EXTRAS.ZEP", list.table), c.result) << c.name;
        EXPECT_EQ(list.text(), c.entries) << c.name;
        // The same bytes in memory read as the file does.
        sys::line_file file;
        std::uint32_t remaining = 0;
        ASSERT_EQ(sys::open_line_bytes(c.contents, file, remaining), sys::data_ok);
        extras_list memory;
        EXPECT_EQ(read_extras_entries(file, remaining, memory.table), c.result) << c.name;
        EXPECT_EQ(memory.text(), c.entries) << c.name;
    }
    // Written back, a shortened list would lose the entries after the 50th.
    write_host_file(net.at("vol1/EXTRAS.ZEP"), fifty_five);
    extras_list list;
    EXPECT_EQ(read_extras("VOL1:\\EXTRAS.ZEP", list.table), sys::data_table_full);
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "F" + std::to_string(i) + "\r\n1\r\n";
    // Exactly 50 entries must still pass, which fixes the limit between 50 and 51.
    write_host_file(net.at("vol1/EXTRAS.ZEP"), fifty);
    EXPECT_EQ(read_extras("VOL1:\\EXTRAS.ZEP", list.table), sys::data_ok);
    EXPECT_EQ(list.table.size(), 50u);
}

TEST(extras, MissingFileFails) {
    temp_network net;
    extras_list list;
    EXPECT_EQ(read_extras("VOL1:\\EXTRAS.ZEP", list.table),
              sys::from_dos(host::dos_file_not_found));
    EXPECT_TRUE(list.table.empty());
}

TEST(extras, WriteWithoutOldFileAndReadBack) {
    temp_network net;
    // Only the directory is made, so there is no old EXTRAS.ZEP to replace.
    std::filesystem::create_directories(net.at("vol1/APPS/MATH"));
    extras_list list;
    list.add("readme.txt", 2);
    list.add("COMMON.DLL", 1);
    ASSERT_EQ(write_extras("VOL1:\\APPS\\MATH", list.table), sys::data_ok);
    // The entries come out in the order they were added, not sorted.
    EXPECT_EQ(read_host_file(net.at("vol1/APPS/MATH/EXTRAS.ZEP")),
              "README.TXT\r\n2\r\nCOMMON.DLL\r\n1\r\n");
    // No work file may stay beside the finished one.
    EXPECT_EQ(files_in(net.at("vol1/APPS/MATH")), std::vector<std::string>{"EXTRAS.ZEP"});

    extras_list back;
    ASSERT_EQ(read_extras("VOL1:\\APPS\\MATH\\EXTRAS.ZEP", back.table), sys::data_ok);
    EXPECT_EQ(back.text(), list.text());
}

TEST(extras, FailedWriteLeavesOldFileWhole) {
    temp_network net;
    const std::string old = "OLD.DLL\r\n4\r\n";
    write_host_file(net.at("vol1/EXTRAS.ZEP"), old);
    extras_list list;
    list.add("NEW.DLL", 1);

    // The list itself is valid; the read-only attribute on the old file is what makes the write
    // fail.
    ASSERT_EQ(host::set_file_attributes("VOL1:\\EXTRAS.ZEP", host::attr_read_only), host::dos_ok);
    EXPECT_EQ(write_extras("VOL1:", list.table), sys::from_dos(host::dos_access_denied));
    EXPECT_EQ(read_host_file(net.at("vol1/EXTRAS.ZEP")), old);
    EXPECT_EQ(files_in(net.at("vol1")), std::vector<std::string>{"EXTRAS.ZEP"});
}

}  // namespace
