/*
 * Checks how read_line cuts text into lines, and that a file and the same bytes held in memory are
 * cut alike. Two helpers open the source and pass it, with the byte count the open gave, to one
 * shared loop that reads while bytes remain, closes the source and returns the lines. A case may
 * override that count, so that the reader is told of fewer or more bytes than there are.
 */
#include "sys/line_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/temp_network.h"

using namespace sys;

namespace {

struct read_line_case {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
    long remaining = -1;  // what the caller says is left; -1: the file length
};

// Reads lines the way every data file reader does: while bytes remain.
std::vector<std::string> read_lines(line_file& file, std::uint32_t remaining,
                                    long remaining_override) {
    // With 3 given for the eight bytes of "ABCDEF\r\n", the loop must return just "ABC".
    if (remaining_override >= 0) remaining = static_cast<std::uint32_t>(remaining_override);
    std::vector<std::string> lines;
    // The extra byte holds the closing zero, up to which emplace_back copies.
    char line[line_maximum + 1];
    // The cap ends the loop should a read succeed without lowering remaining; the longest case has
    // 3000 lines.
    while (remaining > 0 && lines.size() < 10000) {
        if (read_line(file, line, line_maximum, remaining) != sys::data_ok) break;
        lines.emplace_back(line);
    }
    // The count must end at 0 even when it began too high: with 100 claimed for "ABC", the second
    // read gives an empty line and clears the rest.
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(close_line_file(file), sys::data_ok);
    return lines;
}

std::vector<std::string> read_lines(std::string_view path, long remaining_override) {
    line_file file;
    std::uint32_t remaining = 0;
    EXPECT_EQ(open_line_file(path, file, remaining), sys::data_ok);
    return read_lines(file, remaining, remaining_override);
}

// The same contents held in memory read as the file does.
std::vector<std::string> read_memory_lines(std::string_view contents, long remaining_override) {
    line_file file;
    std::uint32_t remaining = 0;
    EXPECT_EQ(open_line_bytes(contents, file, remaining), sys::data_ok);
    EXPECT_EQ(remaining, contents.size());
    return read_lines(file, remaining, remaining_override);
}

TEST(read_line, CasesOfLineEnds) {
    // One read takes at most 255 bytes, line end included. 253 letters and CR LF just fit; after
    // 254 the LF is left over, after 255 both CR and LF, and what is left comes back as an empty
    // line.
    const std::string c253(253, 'a'), c254(254, 'b'), c255(255, 'c'), c300(300, 'd');
    const read_line_case cases[] = {
        {"empty file", "", {}},
        {"one line without end", "ONE", {"ONE"}},
        {"CR LF lines", "A\r\nB\r\n", {"A", "B"}},
        {"blank lines skipped", "A\r\n\r\n\r\n\r\nB\r\n", {"A", "B"}},
        {"LF and CR alone", "A\nB\rC\n\rD", {"A", "B", "C", "D"}},
        {"leading blank line", "\r\nA\r\n", {"", "A"}},
        {"300 characters", c300 + "\r\nX\r\n", {c300.substr(0, 255), c300.substr(255), "X"}},
        {"253 characters fit", c253 + "\r\nX\r\n", {c253, "X"}},
        {"254 characters leave the LF", c254 + "\r\nX", {c254, "", "X"}},
        {"255 characters leave CR LF", c255 + "\r\nX", {c255, "", "X"}},
        {"remaining shorter than the file", "ABCDEF\r\n", {"ABC"}, 3},
        {"file shorter than remaining", "ABC", {"ABC", ""}, 100},
    };
    temp_network net;
    for (const auto& c : cases) {
        write_host_file(net.at("sys/LINES.TXT"), c.contents);
        EXPECT_EQ(read_lines("SYS:\\LINES.TXT", c.remaining), c.lines) << c.name;
        EXPECT_EQ(read_memory_lines(c.contents, c.remaining), c.lines) << c.name << " (memory)";
    }
}

TEST(read_line, LinesAcrossManyBlocks) {
    temp_network net;
    std::string contents;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        // The longest line is 240 + 4 = 244 characters, so none is split at 255. The number at the
        // end makes the lines differ, so a lost or doubled one shows.
        expected.push_back(std::string(static_cast<std::size_t>(i % 240 + 1), 'x') +
                           std::to_string(i));
        // The blank line after every third line must be skipped, so it gets no entry in expected.
        contents += expected.back() + (i % 3 == 0 ? "\r\n\r\n" : "\r\n");
    }
    write_host_file(net.at("sys/BIG.TXT"), contents);
    EXPECT_EQ(read_lines("SYS:\\BIG.TXT", -1), expected);
    EXPECT_EQ(read_memory_lines(contents, -1), expected);
}

TEST(read_line, MissingFileGivesItsError) {
    temp_network net;
    line_file file;
    // Starts at 7 so that the 0 checked below must have been stored by the failing open.
    std::uint32_t remaining = 7;
    EXPECT_EQ(open_line_file("SYS:\\NONE.TXT", file, remaining).dos_error(),
              host::dos_file_not_found);
    EXPECT_EQ(remaining, 0u);
}

}  // namespace
