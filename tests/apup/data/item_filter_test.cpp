/*
 * Tests the list of file names that a copy leaves out and the rules that decide on a single file.
 * read_filter fills the list from a file and read_filter_names from lines already open; each case
 * goes both ways and must give the same list. may_copy then judges names by that list and the
 * program ID, while may_remove goes by the ID alone.
 */
#include "apup/data/item_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/temp_network.h"

using namespace apup;

namespace {

struct filter_case {
    const char* name;
    std::string contents;
    std::size_t count;
    std::vector<std::string> filtered;  // names may_copy refuses (program ID MATH1)
    std::vector<std::string> copied;    // names it accepts
};

std::string sixty_names() {
    // Ten names more than the list stores. The surplus is dropped and the read still gives
    // data_ok, so N51.DAT is copied.
    std::string text = "FILTER\r\n";
    for (int i = 1; i <= 60; ++i) text += "N" + std::to_string(i) + ".DAT\r\n";
    return text;
}

TEST(item_filter, FilterCases) {
    const filter_case cases[] = {
        {"marker and two names", "FILTER\r\nA.EXE\r\nB.EXE\r\n", 2, {"A.EXE", "b.exe"}, {"C.EXE"}},
        {"groups of three before the marker",
         "FILTER1\r\nx\r\ny\r\nHEAD\r\nFILTER\r\nz\r\nfilter\r\nREADME.TXT\r\n",
         1,
         {"readme.txt"},
         {"FILTER1", "HEAD", "z", "filter"}},
        {"lower-case marker", "filter\r\nSETUP.BAT\r\n", 1, {"SETUP.BAT"}, {"SETUP.BA"}},
        {"no marker", "ONE\r\nTWO\r\nTHREE\r\nFOUR\r\n", 0, {}, {"ONE", "TWO", "FOUR"}},
        {"marker and nothing after", "FILTER\r\n", 0, {}, {"FILTER"}},
        {"empty file", "", 0, {}, {"A.EXE"}},
        {"60 names store 50", sixty_names(), 50, {"N1.DAT", "N49.DAT", "N50.DAT"}, {"N51.DAT"}},
        {"own item file", "FILTER\r\nA.EXE\r\n", 1, {"math1.itm", "MATH1.ITM"}, {"MATH1.IT"}},
    };
    temp_network net;
    for (const auto& c : cases) {
        write_host_file(net.at("sys/ZEPITEMS.ITM"), c.contents);
        // The old entry shows that a read replaces the list instead of adding to it; STALE.DAT
        // must be free to copy afterwards.
        filter_list names{"STALE.DAT"};
        EXPECT_EQ(read_filter("SYS:\\ZEPITEMS.ITM", names), sys::data_ok) << c.name;
        EXPECT_EQ(names.size(), c.count) << c.name;
        // The same bytes in memory read as the file does.
        sys::line_file lines;
        std::uint32_t remaining = 0;
        ASSERT_EQ(sys::open_line_bytes(c.contents, lines, remaining), sys::data_ok);
        filter_list memory{"STALE.DAT"};
        EXPECT_EQ(read_filter_names(lines, remaining, memory), sys::data_ok) << c.name;
        EXPECT_EQ(memory, names) << c.name;
        for (const auto& file : c.filtered) {
            EXPECT_FALSE(may_copy(file, "MATH1", names)) << c.name << ": " << file;
        }
        for (const auto& file : c.copied) {
            EXPECT_TRUE(may_copy(file, "MATH1", names)) << c.name << ": " << file;
        }
        EXPECT_TRUE(may_copy("STALE.DAT", "MATH1", names)) << c.name;
    }
}

TEST(item_filter, MissingItemFileFails) {
    temp_network net;
    filter_list names{"STALE.DAT"};
    EXPECT_EQ(read_filter("SYS:\\ZEPITEMS.ITM", names), sys::from_dos(host::dos_file_not_found));
    // A failed open empties the list too, so no names from an earlier read remain in force.
    EXPECT_TRUE(names.empty());
}

TEST(item_filter, MayRemoveSparesOnlyTheOwnItemFile) {
    struct remove_case {
        const char* file;
        const char* id;
        bool removable;
    };
    // The file is compared with the ID plus ".ITM" as a whole and in either case, so MATH.ITM does
    // not pass for the item file of MATH1.
    const remove_case cases[] = {
        {"math1.itm", "MATH1", false},   {"MATH1.ITM", "math1", false},
        {"MATH1.EXE", "MATH1", true},    {"MATH.ITM", "MATH1", true},
        {"ZEPITEMS.ITM", "MATH1", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(may_remove(c.file, c.id), c.removable) << c.file << " " << c.id;
    }
}

}  // namespace
