/*
 * Checks the DOS file search: how wildcards match names, which entries the search attributes let
 * through, and what each hit reports. The first test calls the matcher alone; the others search a
 * folder with plain, hidden and system files and a subfolder. A search starts with find_first and
 * goes on with find_next on the same area until a call returns something other than dos_ok. The
 * host lists entries in no fixed order, so the helper found sorts the names before they are
 * compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "kit/temp_network.h"

namespace {

TEST(dos_name_matches, FollowsDosWildcards) {
    struct match_case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const match_case cases[] = {
        {"*.*", "README", true},
        {"*.*", "FILE.TXT", true},
        {"*.*", "archive.tar.gz", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*", "README", true},
        {"*", "FILE.TXT", false},
        {"*.", "README", true},
        {"*.TXT", "notes.txt", true},
        {"*.TXT", "notes.txt2", false},
        {"NOTES.TXT", "Notes.Txt", true},
        {"NOTES", "NOTES.TXT", false},
        {"?", "Q", true},
        {"?", "QQ", false},
        {"?", "", true},
        {"???", "AB", true},
        {"A?C", "AC", false},
        {"A?C", "ABC", true},
        {"FILE?.TXT", "FILE.TXT", true},
        {"FILE?.TXT", "FILE1.TXT", true},
        {"FILE?.TXT", "FILE12.TXT", false},
        {"A*Z.*", "ABC.D", true},  // DOS ignores what follows "*" in a part
        {"*.T?", "X.T", true},
        {"*.T?", "X.TXT", false},
        {"LONGFILENAME.*", "longfilename.html", true},
        {"é*.*", "é1", true},
        {"É*.*", "é1", false},  // only A-Z have a case
        {".", ".", true},
        {"?", ".", false},
        {"??", "..", false},
        {"*", "..", true},
        {"*.TXT", ".", false},
        {"..", ".", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::dos_name_matches(c.pattern, c.name), c.matches)
            << c.pattern << " vs " << c.name;
}

struct find_fixture : ::testing::Test {
    temp_network net;
    void SetUp() override {
        write_host_file(net.at("sys/DIR/PLAIN.TXT"), "12345");
        write_host_file(net.at("sys/DIR/HIDDEN.TXT"), "");
        write_host_file(net.at("sys/DIR/SYSTEM.DAT"), "");
        write_host_file(net.at("sys/DIR/long name.document"), "");
        std::filesystem::create_directories(net.at("sys/DIR/SUB"));
        EXPECT_EQ(host::set_file_attributes("F:\\DIR\\HIDDEN.TXT", host::attr_hidden),
                  host::dos_ok);
        EXPECT_EQ(host::set_file_attributes("F:\\DIR\\SYSTEM.DAT", host::attr_system),
                  host::dos_ok);
    }

    // Any error ends the loop, not only the end of the search, so a wrong path looks the same here
    // as a folder without hits.
    static std::vector<std::string> found(const char* pattern, std::uint8_t search) {
        std::vector<std::string> names;
        host::find_area area;
        for (host::dos_error err = host::find_first(pattern, search, area); err == host::dos_ok;
             err = host::find_next(area))
            names.push_back(area.name);
        // Leaves "." and ".." in front if the search gave them first and sorts the rest by byte
        // value, which puts capitals before "long name.document". The size is tested first, as an
        // empty list has no names[0].
        std::sort(names.begin() + (names.size() > 1 && names[0] == "." ? 2 : 0), names.end());
        return names;
    }
};

TEST_F(find_fixture, SearchAttributesChooseTheEntries) {
    using names = std::vector<std::string>;
    struct find_case {
        const char* pattern;
        std::uint8_t search;
        names expected;  // "." and ".." first, the rest sorted
    };
    // The search attributes add to the plain files and do not select: with the hidden bit
    // PLAIN.TXT is still found. 0x16 is hidden, system and directory together, and 0x96 has 0x80
    // besides, which changes nothing in the hits. Drive letter, slashes and case may be written
    // either way.
    const find_case cases[] = {
        {"F:\\DIR\\*.*", 0, {"PLAIN.TXT", "long name.document"}},
        {"F:\\DIR\\*.*", host::attr_hidden, {"HIDDEN.TXT", "PLAIN.TXT", "long name.document"}},
        {"F:\\DIR\\*.*", host::attr_system, {"PLAIN.TXT", "SYSTEM.DAT", "long name.document"}},
        {"F:\\DIR\\*.*",
         0x96,
         {".", "..", "HIDDEN.TXT", "PLAIN.TXT", "SUB", "SYSTEM.DAT", "long name.document"}},
        {"f:/dir/*.txt", 0x16, {"HIDDEN.TXT", "PLAIN.TXT"}},
        {"F:\\DIR\\SUB\\*.*", 0x10, {".", ".."}},
        {"F:\\*.*", 0x10, {"DIR", "LOGIN", "SYSTEM"}},  // no "." at a root
        {"F:\\DIR\\*.XYZ", 0x96, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.pattern, c.search), c.expected) << c.pattern;
}

TEST_F(find_fixture, FillsTheSearchAreaAndReportsErrors) {
    host::find_area area;
    ASSERT_EQ(host::find_first("F:\\DIR\\PLAIN.TXT", 0, area), host::dos_ok);
    EXPECT_EQ(area.name, "PLAIN.TXT");
    EXPECT_EQ(area.size, 5u);
    EXPECT_EQ(area.attribute, 0);
    // The upper seven bits of a DOS date count the years from 1980, so 40 stands for 2020.
    EXPECT_GE(area.date >> 9, 40);  // written this year, after 2020
    EXPECT_EQ(host::find_next(area), host::dos_no_more_files);

    // The pattern has no extension, so it passes over SYSTEM.DAT, which lacks the matching search
    // bit as well.
    ASSERT_EQ(host::find_first("F:\\DIR\\S*", 0x10, area), host::dos_ok);
    EXPECT_EQ(area.name, "SUB");
    EXPECT_EQ(area.attribute, host::attr_directory);

    // A missing folder is a path fault, but a name that matches nothing in an existing folder is
    // just a search without hits.
    EXPECT_EQ(host::find_first("F:\\NONE\\*.*", 0, area), host::dos_path_not_found);
    EXPECT_EQ(host::find_first("F:\\DIR\\NONE", 0, area), host::dos_no_more_files);
    EXPECT_EQ(host::find_first("Q:\\*.*", 0, area), host::dos_invalid_drive);
}

TEST_F(find_fixture, HostNamesNoDosNameCanHoldArePassedOver) {
    // All are valid names on Linux, where a backslash or a colon is a character like any other;
    // "C:\etc\passwd" is one file in DIR here. Returned to a program, it would read as a path on
    // another drive.
    for (const char* name : {"C:\\etc\\passwd", "back\\slash", "co:lon", "new\nline", "tab\tname",
                             "del\x7f", "esc\x1b"})
        write_host_file(net.at("sys/DIR/") + name, "");
    EXPECT_EQ(found("F:\\DIR\\*.*", 0),
              (std::vector<std::string>{"PLAIN.TXT", "long name.document"}));
}

TEST_F(find_fixture, NamesAndAttributesAloneAgreeWithTheWholeSearch) {
    // A link is the entry where a shortened look-up could most easily give other attributes than a
    // full one.
    std::filesystem::create_symlink("PLAIN.TXT", net.at("sys/DIR/LINK.TXT"));
    // The rows stay in the order found, so both kinds of search must agree on the order as well as
    // on names and attributes.
    auto all = [](const char* pattern, host::find_fields fields) {
        std::vector<std::string> rows;
        host::find_area area;
        for (host::dos_error err = host::find_first(pattern, 0x96, area, fields);
             err == host::dos_ok; err = host::find_next(area)) {
            rows.push_back(area.name + " " + std::to_string(area.attribute));
            // The shorter search must leave size and date at 0, so no caller takes an old value
            // for a real one.
            if (fields == host::find_fields::names_and_attributes) {
                EXPECT_EQ(area.size, 0u) << area.name;
                EXPECT_EQ(area.date, 0u) << area.name;
            }
        }
        return rows;
    };
    for (const char* pattern : {"F:\\DIR\\*.*", "F:\\DIR\\SUB\\*.*", "F:\\*.*"})
        EXPECT_EQ(all(pattern, host::find_fields::names_and_attributes),
                  all(pattern, host::find_fields::all))
            << pattern;
}

}  // namespace
