/*
 * Checks how raw terminal bytes become PC keyboard words, one key per call of host::decode_key().
 * The result also tells how many bytes the key took, so a caller can drop those and decode the
 * rest. The second argument says whether more bytes may follow, which decides between waiting and
 * taking a lone Esc as a key; the third selects UTF-8 or Latin-1 for characters.
 */
#include "host/pc/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct decode_case {
    const char* name;
    std::string bytes;
    // Scan code in the high byte, character in the low one: "a" is 0x1E61, scan code 0x1E and
    // character 0x61.
    std::uint16_t word;
    std::size_t used;
};

// The number after the semicolon is 1 plus the modifiers, Shift 1, Alt 2, Ctrl 4, so "1;5H" is
// Ctrl-Home. Alt-1 and Alt-0 are split literals because "\x1b1" would be read as one hex escape.
const decode_case decode_cases[] = {
    {"Esc alone", "\x1b", 0x011B, 1},
    {"Enter", "\r", 0x1C0D, 1},
    {"Tab", "\t", 0x0F09, 1},
    {"Backspace (DEL)", "\x7f", 0x0E08, 1},
    {"Backspace (BS)", "\x08", 0x0E08, 1},
    {"Ctrl-C is a character", "\x03", 0x2E03, 1},
    {"letter", "a", 0x1E61, 1},
    {"capital", "Q", 0x1051, 1},
    {"digit", "8", 0x0938, 1},
    {"F1 xterm", "\x1bOP", 0x3B00, 3},
    {"F4 xterm", "\x1bOS", 0x3E00, 3},
    {"F1 rxvt", "\x1b[11~", 0x3B00, 5},
    {"F1 Linux console", "\x1b[[A", 0x3B00, 4},
    {"F5", "\x1b[15~", 0x3F00, 5},
    {"F10", "\x1b[21~", 0x4400, 5},
    {"F11", "\x1b[23~", 0x8500, 5},
    {"F12", "\x1b[24~", 0x8600, 5},
    {"Shift-F1", "\x1b[1;2P", 0x5400, 6},
    {"Shift-F3 rxvt", "\x1b[25~", 0x5600, 5},
    {"Alt-F10", "\x1b[21;3~", 0x7100, 7},
    {"grey Up", "\x1b[A", 0x48E0, 3},
    {"grey Up, cursor keys in application mode", "\x1bOA", 0x48E0, 3},
    {"grey Left", "\x1b[D", 0x4BE0, 3},
    {"Home", "\x1b[H", 0x47E0, 3},
    {"Home vt", "\x1b[1~", 0x47E0, 4},
    {"End", "\x1b[F", 0x4FE0, 3},
    {"End vt", "\x1b[4~", 0x4FE0, 4},
    {"Ins", "\x1b[2~", 0x52E0, 4},
    {"Del", "\x1b[3~", 0x53E0, 4},
    {"PgUp", "\x1b[5~", 0x49E0, 4},
    {"PgDn", "\x1b[6~", 0x51E0, 4},
    {"Shift-Tab", "\x1b[Z", 0x0F00, 3},
    {"Ctrl-Home", "\x1b[1;5H", 0x77E0, 6},
    {"Ctrl-End", "\x1b[1;5F", 0x75E0, 6},
    {"Ctrl-Home vt", "\x1b[1;5~", 0x77E0, 6},
    {"Ctrl-PgUp", "\x1b[5;5~", 0x84E0, 6},
    {"Alt-Up", "\x1b[1;3A", 0x9800, 6},
    {"keypad 8", "\x1bOx", 0x4838, 3},
    {"keypad point", "\x1bOn", 0x532E, 3},
    {"keypad minus", "\x1bOm", 0x4A2D, 3},
    {"keypad Enter", "\x1bOM", 0xE00D, 3},
    {"Alt-x", "\x1bx", 0x2D00, 2},
    {"Alt-1",
     "\x1b"
     "1",
     0x7800, 2},
    {"Alt-0",
     "\x1b"
     "0",
     0x8100, 2},
    {"Esc Esc is Esc first", "\x1b\x1b", 0x011B, 1},
    {"only the first key", "ab", 0x1E61, 1},
    {"UTF-8 e acute", "\xc3\xa9", 0x0082, 2},
    {"UTF-8 box corner", "\xe2\x95\x94", 0x00C9, 3},
};

TEST(terminal_keys, DecodingTable) {
    for (const decode_case& c : decode_cases) {
        const host::decoded_key k = host::decode_key(c.bytes, false, true);
        EXPECT_TRUE(k.known) << c.name;
        EXPECT_EQ(k.word, c.word) << c.name;
        EXPECT_EQ(k.used, c.used) << c.name;
        EXPECT_FALSE(k.ctrl_break) << c.name;
    }
}

TEST(terminal_keys, IncompleteSequencesWaitForMore) {
    for (const char* bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xe2\x95"}) {
        // A count of 0 tells the caller to keep the bytes and read on. The + 1 keeps the raw Esc
        // out of the failure message.
        EXPECT_EQ(host::decode_key(bytes, true, true).used, 0u) << bytes + 1;
    }
    // Without more to come, a lone Esc is the Esc key.
    EXPECT_EQ(host::decode_key("\x1b", false, true).word, 0x011B);
}

TEST(terminal_keys, CtrlBreakKeyAndIgnoredInput) {
    // Ctrl-Break counts as known although its word is 0, so callers have to look at the flag, not
    // at the word.
    const host::decoded_key brk = host::decode_key("\x1c", false, true);
    EXPECT_TRUE(brk.ctrl_break);
    EXPECT_TRUE(brk.known);
    EXPECT_EQ(brk.word, 0x0000);
    struct ignored_case {
        const char* name;
        std::string bytes;
        std::size_t used;
    };
    // Unknown input still reports its full length, or a caller would meet the same bytes again.
    // The huge parameter takes 2 + 11 + 1 = 14 bytes although its value does not fit 32 bits.
    const ignored_case ignored[] = {
        {"unknown CSI", "\x1b[99~", 5},
        {"mouse report start", "\x1b[M", 3},
        {"character outside code page 437", "\xe2\x82\xac", 3},
        {"stray continuation byte", "\x80", 1},
        {"huge parameter", "\x1b[99999999999~", 14},
    };
    for (const ignored_case& c : ignored) {
        const host::decoded_key k = host::decode_key(c.bytes, false, true);
        EXPECT_FALSE(k.known) << c.name;
        EXPECT_EQ(k.used, c.used) << c.name;
    }
}

TEST(terminal_keys, Latin1WithoutUtf8) {
    // In UTF-8 the byte E9 would open a sequence of three; as Latin-1 it is a whole character.
    const host::decoded_key k = host::decode_key("\xe9", false, false);
    EXPECT_TRUE(k.known);
    EXPECT_EQ(k.word, 0x0082);  // e acute in code page 437
}

}  // namespace
