/*
 * Tests the functions behind the attribute tool directly, without files or a process. An argument
 * such as +r-a is first parsed into a list of changes, which is then applied to an attribute byte.
 * The other tests cover the text side: cutting the folder part off a specification, and building a
 * listing line whose letters stay in their columns whatever bytes the name holds.
 */
#include <gtest/gtest.h>

#include "atrib/attrib_tool.h"
#include "host/dos/dos_file.h"

namespace {

struct argument_case {
    const char* argument;
    bool valid;
    std::uint8_t before;
    std::uint8_t after;  // when valid
};

TEST(AttributeArgument, ReadsSignsAndLettersAndAppliesThemInOrder) {
    // For example, -rc takes 0x01 and 0x80 from 0xA1 and leaves 0x20. +s on 0x10 gives 0x14, so
    // bits that are not named stay. +r-r ends at 0 because the later change wins.
    const argument_case cases[] = {
        {"+rhc", true, 0x00, 0x83}, {"-rc", true, 0xA1, 0x20}, {"+r-a", true, 0x20, 0x01},
        {"+R-C", true, 0x80, 0x01}, {"+", true, 0x27, 0x27},   {"-", true, 0x27, 0x27},
        {"+s", true, 0x10, 0x14},   {"+r-", true, 0x00, 0x01}, {"+r-r", true, 0x00, 0x00},
        {"r", false, 0, 0},         {"rh", false, 0, 0},       {"", false, 0, 0},
        {"+x", false, 0, 0},        {"+v", false, 0, 0},       {"+d", false, 0, 0},
        {"++r", false, 0, 0},       {"+-r", false, 0, 0},      {"*r", false, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<attribute_change> changes;
        EXPECT_EQ(parse_attribute_argument(c.argument, changes), c.valid) << c.argument;
        // A refused argument has no result to compare; its before and after are fillers.
        if (c.valid) {
            EXPECT_EQ(apply_attribute_changes(c.before, changes), c.after) << c.argument;
        }
    }
}

TEST(AttributeTool, DirectoryPartCutsAfterTheLastSeparatorElseTheColon) {
    const std::pair<const char*, const char*> cases[] = {
        {"b:\\mydir\\*.*", "b:\\mydir\\"},     {"b:*.*", "b:"},       {"*.*", ""},
        {"sys:\\login\\a.b", "sys:\\login\\"}, {"sub/x.txt", "sub/"}, {"\\*.*", "\\"},
    };
    for (const auto& [spec, dir] : cases) EXPECT_EQ(directory_part(spec), dir) << spec;
}

TEST(AttributeTool, ListingLinePutsLettersAtFixedColumns) {
    // 0xBF sets the seven bits that have a letter; 0x40 has none. The name and its padding fill 40
    // columns, the letters 13 and the blanks 25, which makes 78.
    std::string line = listing_line("EXAMPLE.DOC", 0xBF);
    ASSERT_EQ(line.size(), 78u);
    EXPECT_EQ(line.substr(0, 11), "EXAMPLE.DOC");
    EXPECT_EQ(line.substr(11, 29), std::string(29, ' '));
    EXPECT_EQ(line.substr(40, 13), "R H S A V D C");
    EXPECT_EQ(line.substr(53), std::string(25, ' '));
    EXPECT_EQ(listing_line("X", 0).find_first_not_of(' ', 1), std::string::npos);
}

TEST(AttributeTool, LongNamesRunIntoTheColumnsAndAreNeverCut) {
    const std::string name(90, 'n');
    std::string line = listing_line(name, 0x01);
    ASSERT_EQ(line.size(), 90u);
    // A set letter replaces the character of the name in its column, while the unset ones and the
    // gaps between them leave the name as it is.
    EXPECT_EQ(line[40], 'R');
    EXPECT_EQ(line[41], 'n');
    EXPECT_EQ(line.back(), 'n');
}

TEST(AttributeTool, NamesShowEveryByteThatIsNoPrintableCharacterAsAQuestionMark) {
    const std::pair<std::string, std::string> cases[] = {
        {"PLAIN.TXT", "PLAIN.TXT"},
        {"a\nb", "a?b"},
        {"\x1b]0;title\x07", "?]0;title?"},
        {"del\x7f", "del?"},
        {"c1\xc2\x9b", "c1??"},            // U+009B, the 8-bit CSI
        {"caf\xc3\xa9", "caf\xc3\xa9"},    // é stays
        {"\xe2\x82\xac", "\xe2\x82\xac"},  // € stays
        {"\xff\xfe", "??"},
        {"\xc3", "?"},                 // cut short
        {"\xc0\xaf", "??"},            // overlong '/'
        {"\xed\xa0\x80", "???"},       // surrogate
        {"\xf4\x90\x80\x80", "????"},  // above U+10FFFF
    };
    for (const auto& [name, shown] : cases) {
        std::string joined;
        for (std::string_view cell : visible_cells(name)) joined += cell;
        EXPECT_EQ(joined, shown) << name;
        // One column per shown character: the letters keep their columns.
        std::string line = listing_line(name, host::attr_read_only);
        // Padding counts cells, but positions in the string count bytes. The name café has 5 bytes
        // in 4 cells, so 36 spaces follow and R stands at byte 41.
        EXPECT_EQ(line.substr(joined.size(), 40 - visible_cells(name).size()),
                  std::string(40 - visible_cells(name).size(), ' '))
            << name;
        EXPECT_EQ(line[joined.size() + 40 - visible_cells(name).size()], 'R') << name;
    }
}

}  // namespace
