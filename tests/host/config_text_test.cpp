// The checks of the configuration's text before the TOML parser: shapes the
// parser trips over are refused with one line naming their line, and valid
// TOML that comes close to them is left to the parser.

#include "host/config/config_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "host/config/config.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

const std::string source = "/etc/zep/zepnet.toml";

// Returns the message left by a refused text. An accepted text fails the expectation here, but the
// caller still goes on to compare the message.
std::string load_error(const std::string& text) {
    host::network_config cfg;
    std::string error;
    EXPECT_FALSE(host::parse_network_config(source, text, cfg, error)) << text;
    return error;
}

TEST(config_text, ShapesTheParserTripsOverAreRefusedOnTheirLine) {
    struct refused {
        // A view, because one text holds a NUL: the sv suffix keeps the bytes after it, where a C
        // string would end.
        std::string_view text;
        const char* message;  // after "<file>:"
    };
    const refused cases[] = {
        {"[=]", "1: a table header without a name"},
        {"[[[", "1: a table header without a name"},
        {"[connection]\n[\n", "2: a table header without a name"},
        {"[[ #\n", "1: a table header without a name"},
        {"a=[}", "1: a closing brace where a value of an array belongs"},
        {"a = [1,\n# note\n}]", "3: a closing brace where a value of an array belongs"},
        {"a={b=[}]}", "1: a closing brace where a value of an array belongs"},
        {"x=9\"\xC3\xA9\"", "1: a value that is not a string, a whole number, true or false"},
        {"x=[[1[[\"):\xC3\xA9", "1: a value that is not a string, a whole number, true or false"},
        {"Cx =4444-04-0F 0\n.000",
         "1: a value that is not a string, a whole number, true or false"},
        {"# dates\nm2=5555-\x10"
         "5-04 4 m",
         "2: a value that is not a string, a whole number, true or false"},
        {"90=9909-09-09t\0-5P"sv, "1: a value that is not a string, a whole number, true or false"},
        {"[workstation]\nconnection = 3.0",
         "2: a value that is not a string, a whole number, true or false"},
        {"a = [1, 1979-05-27]", "1: a value that is not a string, a whole number, true or false"},
        {"t = 07:32:00", "1: a value that is not a string, a whole number, true or false"},
        {"t = {a = inf}", "1: a value that is not a string, a whole number, true or false"},
    };
    for (const refused& c : cases)
        EXPECT_EQ(load_error(std::string(c.text)), source + ":" + c.message) << c.text;
}

// Every input kept from the fuzz runs ends in one line naming the file,
// never in the parser's assertion.
TEST(config_text, KeptFuzzInputsAreRefusedWithOneLine) {
    // Built from this source's own path, so the source tree must still be there when the test
    // runs; a missing folder makes the iterator throw, which fails the test.
    const fs::path kept = fs::path(__FILE__).parent_path() / "../fuzz/regressions/fuzz_config";
    int seen = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kept)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string error = load_error(text.str());
        // With position 0 rfind can match only at the start, so this asks whether the message
        // begins with the file's name.
        EXPECT_EQ(error.rfind(source + ":", 0), 0u) << entry.path() << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << entry.path() << ": " << error;
        ++seen;
    }
    // Without this an empty folder would pass, as the loop would have checked nothing.
    EXPECT_GE(seen, 6);
}

TEST(config_text, ValidTomlNearThoseShapesGoesToTheParser) {
    // Brackets, braces and bytes beyond ASCII are harmless inside strings and comments, and so are
    // blanks inside headers and a comma before a closing bracket.
    const char* const valid[] = {
        "path=\"/srv/\xC3\xA9l\xC3\xA8ves\"",
        "members=[\"\xC3\x89MILE\",'\xC3\x89MILE']",
        "a.\"b\".c = 1",
        "[a.\"b\"]\n[[c . 'd']]",
        "[ a ]\n[\tb ]",
        "x = [\n  [1, 2],\n  [ [3] ],\n]",
        "g=[{a=1},{b=[]}]",
        "t = { a = [ ], b = { } }",
        "n = [1, 2, ] # a comment with \xC3\xA9 [=] a=[}",
        "s = \"\"\"a \\\n   b [=] \xC3\xA9\"\"\"\nl = '''[[[\n}'''",
        "k = 'x\"y' # \"\xC3\xA9",
        "n = -1_000\np = +7\nh = 0xFF_FF\no = 0o17\nb = [0b101, true, false]",
    };
    for (const char* text : valid) {
        // Only the check runs, not the whole load, so the keys need not mean anything to the
        // configuration. The fault is read only when the expectation fails, which is when there is
        // one.
        const auto fault = host::first_shape_the_parser_fails(text);
        EXPECT_FALSE(fault) << text << ": " << fault->what;
    }
}

}  // namespace
