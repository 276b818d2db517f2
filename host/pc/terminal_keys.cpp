/*
 * Turns the bytes a terminal sends into key words, one key per call and with no state kept between
 * calls. decode_key picks a path by the first byte: Esc leads to escape and on to the CSI and SS3
 * readers, ASCII to plain_char, the rest to UTF-8 or single-byte characters. A path ends in a key,
 * in bytes to ignore, or in a result that takes no bytes and so asks for the same input again with
 * more behind it. When no more may follow, input that is not empty always loses at least one byte,
 * so a caller's loop moves on.
 */
#include "host/pc/terminal_keys.h"

#include <algorithm>
#include <array>

#include "host/base/pc_constants.h"
#include "host/pc/pc_cp437.h"

namespace host {
namespace {

constexpr char esc_char = 0x1B;

constexpr std::uint16_t word_of(std::uint8_t scan, std::uint8_t ch) {
    return static_cast<std::uint16_t>(scan << 8 | ch);
}

// US keyboard scan codes of the printable ASCII characters 20h-7Eh.
constexpr std::array<std::uint8_t, 95> ascii_scan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,                                                                          // space to /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                    // 0-9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                      // : to @
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                            // [ to `
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a-m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n-z
    0x1A, 0x2B, 0x1B, 0x29,                                                        // { to ~
};
static_assert(ascii_scan.size() == 0x7F - 0x20);

// 0 means no key, which alt_char relies on. The cast keeps bytes from 80h up from turning negative
// where char is signed.
std::uint8_t scan_of(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7F) ? ascii_scan[u - 0x20] : 0;
}

// The grey keys: plain, Ctrl and Alt scan codes.
struct grey_key {
    std::uint8_t plain, ctrl, alt;
};
constexpr grey_key grey_up{0x48, 0x8D, 0x98}, grey_down{0x50, 0x91, 0xA0},
    grey_left{0x4B, 0x73, 0x9B}, grey_right{0x4D, 0x74, 0x9D}, grey_home{0x47, 0x77, 0x97},
    grey_end{0x4F, 0x75, 0x9F}, grey_page_up{0x49, 0x84, 0x99}, grey_page_down{0x51, 0x76, 0xA1},
    grey_ins{0x52, 0x92, 0xA2}, grey_del{0x53, 0x93, 0xA3};

// Modifier bits of an xterm parameter (value - 1).
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

// Alt wins over Ctrl, and Shift alone gives the plain key. Ctrl-Left has mods 4 and yields 73E0h;
// with Alt the character is 0.
std::uint16_t grey_word(const grey_key& k, int mods) {
    if (mods & mod_alt) return word_of(k.alt, 0);
    if (mods & mod_ctrl) return word_of(k.ctrl, grey_key_char);
    return word_of(k.plain, grey_key_char);
}

// Function key n (1-12) with modifiers.
std::uint16_t function_word(int n, int mods) {
    // F1 to F10 have ten scan codes in a row for each modifier, F11 and F12 a separate pair.
    // Ctrl-F3 is 5Eh + 3 - 1 = 60h, so the word is 6000h. Alt is tested before Ctrl and Ctrl
    // before Shift; n must be 1 to 12, as nothing here checks it.
    if (n <= 10) {
        const int base = (mods & mod_alt)     ? 0x68
                         : (mods & mod_ctrl)  ? 0x5E
                         : (mods & mod_shift) ? 0x54
                                              : 0x3B;
        return word_of(static_cast<std::uint8_t>(base + n - 1), 0);
    }
    const int base = (mods & mod_alt)     ? 0x8B
                     : (mods & mod_ctrl)  ? 0x89
                     : (mods & mod_shift) ? 0x87
                                          : 0x85;
    return word_of(static_cast<std::uint8_t>(base + n - 11), 0);
}

decoded_key key(std::size_t used, std::uint16_t word) {
    return {used, word, true, false};
}
decoded_key ignored(std::size_t used) {
    return {used, 0, false, false};
}

// A control character or a printable one, as the keyboard types it.
decoded_key plain_char(unsigned char c, std::size_t used) {
    // Keys with a byte of their own come first, as the rule for control characters below would
    // make letters of them: 09h + 40h is I, scan code 17h, while Tab has to give 0F09h. 08h and
    // 7Fh both count as Backspace.
    switch (c) {
        case 0x00:
            return key(used, word_of(0x03, 0));  // Ctrl-@
        case 0x08:
        case 0x7F:
            return key(used, word_of(0x0E, 0x08));
        case 0x09:
            return key(used, word_of(0x0F, 0x09));
        case 0x0A:
            return key(used, word_of(0x1C, 0x0A));  // Ctrl-Enter
        case 0x0D:
            return key(used, word_of(0x1C, 0x0D));
        case 0x1B:
            return key(used, word_of(0x01, 0x1B));
        case 0x1C:
            return {used, 0, true, true};  // Ctrl-\: Ctrl-Break
        case 0x1D:
            return key(used, word_of(0x1B, 0x1D));
        case 0x1E:
            return key(used, word_of(0x07, 0x1E));
        case 0x1F:
            return key(used, word_of(0x0C, 0x1F));
        default:
            break;
    }
    // Adding 40h gives the letter held with Ctrl: 01h becomes A with scan code 1Eh, so the word is
    // 1E01h.
    if (c < 0x20) return key(used, word_of(scan_of(static_cast<char>(c + 0x40)), c));
    return key(used, word_of(scan_of(static_cast<char>(c)), c));
}

decoded_key alt_char(char c, std::size_t used) {
    // Alt with the digit row has scan codes of its own, 78h for 1 up to 80h for 9, so the digits
    // are taken before the table is asked. A letter uses the table: ESC a finds 1Eh and gives
    // 1E00h.
    if (c >= '1' && c <= '9')
        return key(used, word_of(static_cast<std::uint8_t>(0x78 + c - '1'), 0));
    if (c == '0') return key(used, word_of(0x81, 0));
    if (c == '-') return key(used, word_of(0x82, 0));
    if (c == '=') return key(used, word_of(0x83, 0));
    const std::uint8_t scan = scan_of(c);
    if (scan == 0) return ignored(used);
    return key(used, word_of(scan, 0));
}

// A character outside ASCII: code page 437 when it has the character (as if
// typed with Alt and the keypad: scan code 0), else nothing.
decoded_key foreign_char(char32_t u, std::size_t used) {
    const int c = cp437_from_unicode(u);
    // A result of 0 is dropped as well, since scan code 0 with character 0 would be the key word
    // of Ctrl-Break.
    if (c <= 0) return ignored(used);
    return key(used, word_of(0, static_cast<std::uint8_t>(c)));
}

decoded_key utf8_char(std::string_view in, bool more) {
    const auto lead = static_cast<unsigned char>(in[0]);
    const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (len == 1) return ignored(1);  // a stray continuation byte
    if (in.size() < len) return more ? decoded_key{} : ignored(in.size());
    // The mask keeps the lead byte's own bits: 1Fh, 0Fh or 07h for 2, 3 or 4 bytes. C3h A9h gives
    // 3, then 3 x 64 + 29h = E9h.
    char32_t u = lead & (0x3F >> (len - 1));
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        // The byte that broke the sequence is not taken, so the next call reads it afresh, as a
        // key or as the start of one.
        if ((b & 0xC0) != 0x80) return ignored(i);
        u = (u << 6) | (b & 0x3F);
    }
    return foreign_char(u, len);
}

// A cursor key or F1-F4 named by the final byte of a CSI or SS3 sequence.
decoded_key final_key(char final, int mods, std::size_t used) {
    switch (final) {
        case 'A':
            return key(used, grey_word(grey_up, mods));
        case 'B':
            return key(used, grey_word(grey_down, mods));
        case 'C':
            return key(used, grey_word(grey_right, mods));
        case 'D':
            return key(used, grey_word(grey_left, mods));
        case 'H':
            return key(used, grey_word(grey_home, mods));
        case 'F':
            return key(used, grey_word(grey_end, mods));
        case 'P':
            return key(used, function_word(1, mods));
        case 'Q':
            return key(used, function_word(2, mods));
        case 'R':
            return key(used, function_word(3, mods));
        case 'S':
            return key(used, function_word(4, mods));
        case 'Z':
            return key(used, word_of(0x0F, 0));  // Shift-Tab
        default:
            return ignored(used);
    }
}

decoded_key tilde_key(int code, int mods, std::size_t used) {
    switch (code) {
        case 1:
        case 7:
            return key(used, grey_word(grey_home, mods));
        case 2:
            return key(used, grey_word(grey_ins, mods));
        case 3:
            return key(used, grey_word(grey_del, mods));
        case 4:
        case 8:
            return key(used, grey_word(grey_end, mods));
        case 5:
            return key(used, grey_word(grey_page_up, mods));
        case 6:
            return key(used, grey_word(grey_page_down, mods));
        default:
            break;
    }
    // F1-F12 are 11-15, 17-21, 23-24; rxvt sends shifted F3-F10 as 25-34.
    static constexpr std::array<std::uint8_t, 35> fkey = {
        0, 0, 0, 0,  0, 0,  0,  0, 0, 0, 0, 1, 2, 3, 4, 5, 0,  6,
        7, 8, 9, 10, 0, 11, 12, 3, 4, 0, 5, 6, 0, 7, 8, 9, 10,
    };
    // Gaps in the table hold 0 and make no key. Code 15 gives F5; code 25 gives F3 with Shift
    // added, 54h + 3 - 1 = 56h, so 5600h.
    if (code < 0 || code >= static_cast<int>(fkey.size()) || fkey[code] == 0) return ignored(used);
    if (code >= 25) mods |= mod_shift;
    return key(used, function_word(fkey[code], mods));
}

// Keypad keys in application mode (ESC O p .. y and friends).
decoded_key keypad_key(char final, std::size_t used) {
    static constexpr std::array<std::uint8_t, 10> digit_scan = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                                0x4C, 0x4D, 0x47, 0x48, 0x49};
    // The finals p to y are the digits in order: r makes d = 2, scan code 50h, and the word 5032h.
    if (final >= 'p' && final <= 'y') {
        const int d = final - 'p';
        return key(used, word_of(digit_scan[d], static_cast<std::uint8_t>('0' + d)));
    }
    switch (final) {
        case 'n':
            return key(used, word_of(0x53, '.'));
        case 'k':
            return key(used, word_of(0x4E, '+'));
        case 'm':
            return key(used, word_of(0x4A, '-'));
        case 'j':
            return key(used, word_of(0x37, '*'));
        case 'o':
            return key(used, word_of(grey_key_char, '/'));
        case 'M':
            return key(used, word_of(grey_key_char, 0x0D));
        default:
            return final_key(final, 0, used);
    }
}

// ESC [ params final: params are numbers separated by ';'.
decoded_key csi(std::string_view in, bool more) {
    std::size_t i = 2;
    if (i < in.size() && in[i] == '[') {  // Linux console F1-F5: ESC [ [ A-E
        if (i + 1 >= in.size()) return more ? decoded_key{} : ignored(in.size());
        const char c = in[i + 1];
        if (c >= 'A' && c <= 'E') return key(i + 2, function_word(c - 'A' + 1, 0));
        return ignored(i + 2);
    }
    std::array<int, 4> params{};
    std::size_t count = 0;
    bool digits = false;
    for (; i < in.size(); ++i) {
        const char c = in[i];
        if (c >= '0' && c <= '9') {
            // Values are capped: no key has a number this large.
            if (count < params.size())
                params[count] = std::min(params[count] * 10 + (c - '0'), 10000);
            digits = true;
        } else if (c == ';') {
            // An empty parameter still counts and stays 0, so in ESC [ ; 5 D the 5 lands in
            // params[1]. Parameters past the fourth are counted but not stored.
            ++count;
            digits = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            if (digits || count > 0) ++count;
            // The second parameter is 1 plus the modifier bits: ESC [ 1 ; 5 D has params 1 and 5,
            // so mods is 4 and the key is Ctrl-Left. A missing or zero one means no modifier.
            const int mods = count >= 2 && params[1] > 0 ? params[1] - 1 : 0;
            if (c == '~') return tilde_key(params[0], mods, i + 1);
            return final_key(c, mods, i + 1);
        } else if (c < 0x20 || c > 0x3F) {
            return ignored(i);  // not a sequence after all
        }
    }
    // No final byte has come. While more may follow, nothing is taken and the next call parses
    // from the start again; otherwise the torn sequence is dropped whole, so its digits are not
    // read as typed characters.
    return more ? decoded_key{} : ignored(in.size());
}

decoded_key escape(std::string_view in, bool more) {
    if (in.size() == 1) return more ? decoded_key{} : plain_char(0x1B, 1);
    const char c = in[1];
    if (c == '[') return csi(in, more);
    if (c == 'O') {
        if (in.size() == 2) return more ? decoded_key{} : alt_char('O', 2);
        std::size_t i = 2;
        int mods = 0;
        // Some terminals send modified keys as ESC O 1 ; m X or ESC O m X.
        while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) {
            // The last digit before the final byte counts: 1;5 ends in 5, so mods is 4, and ESC O
            // 5 P gives Ctrl-F1, 5E00h.
            if (in[i] != ';') mods = in[i] - '1';
            ++i;
        }
        if (i >= in.size()) return more ? decoded_key{} : ignored(in.size());
        if (mods > 0) return final_key(in[i], mods, i + 1);
        return keypad_key(in[i], i + 1);
    }
    // Takes only the first Esc, as the second may open a sequence of its own, such as a cursor key
    // pressed right after Esc.
    if (c == esc_char) return plain_char(0x1B, 1);
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) {
        return alt_char(c, 2);
    }
    return plain_char(0x1B, 1);
}

}  // namespace

decoded_key decode_key(std::string_view input, bool more_may_follow, bool utf8) {
    if (input.empty()) return {};
    const auto c = static_cast<unsigned char>(input[0]);
    if (c == 0x1B) return escape(input, more_may_follow);
    if (c < 0x80) return plain_char(c, 1);
    if (utf8) return utf8_char(input, more_may_follow);
    return foreign_char(c, 1);
}

}  // namespace host
