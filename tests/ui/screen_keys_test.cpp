/*
 * Feeds BIOS key words to a simulated keyboard and checks which key the screen makes of them. The
 * three readers take words from the same queue, one key per call: get_key and get_key_keypad
 * differ on number pad digits, and poll_key returns none where get_key would wait. Most tests run
 * detect_keyboard first to get the extended service 0x10; the detection tests start from an
 * undetected screen, since that call or its absence is what they check.
 */
#include <gtest/gtest.h>

#include "host/pc/pc.h"
#include "screen_fixture.h"

using namespace ui;

namespace {

struct key_case {
    const char* name;
    // The high byte is the scan code and the low byte the character: 0x1E61 is scan code 0x1E with
    // 'a'.
    std::uint16_t word;  // as the BIOS keyboard buffer holds it
    key pressed;         // get_key
    // Differs from pressed in the two NumLock rows, where the scan code wins over the character:
    // 0x4838 is '8' for get_key but Up here.
    key keypad;          // get_key_keypad
};

constexpr key_case key_cases[] = {
    {"F10", 0x4400, key::f10, key::f10},
    {"F1", 0x3B00, key::f1, key::f1},
    {"Esc", 0x011B, key::esc, key::esc},
    {"Enter", 0x1C0D, key::enter, key::enter},
    {"letter a", 0x1E61, character_key('a'), character_key('a')},
    {"grey Up", 0x48E0, key::up, key::up},
    {"grey Ctrl-Home", 0x77E0, key::ctrl_home, key::ctrl_home},
    {"Shift-Tab", 0x0F00, key::shift_tab, key::shift_tab},
    {"Alt 6 5 on the keypad", 0x0041, character_key('A'), character_key('A')},
    {"keypad 8, NumLock on", 0x4838, character_key('8'), key::up},
    {"keypad point, NumLock on", 0x532E, character_key('.'), key::del},
    {"keypad 7 without NumLock", 0x4700, key::home, key::home},
    {"grey minus", 0x4A2D, character_key('-'), character_key('-')},
    {"grey plus", 0x4E2B, character_key('+'), character_key('+')},
    {"Ctrl-C", 0x2E03, character_key(3), character_key(3)},
};

class screen_keys : public screen_test {
  protected:
    void SetUp() override {
        // The base class has to go first, as it installs the machine that detection asks.
        screen_test::SetUp();
        screen.detect_keyboard();
        ASSERT_EQ(screen.keyboard_service, 0x10);
    }
};

TEST_F(screen_keys, translation_table) {
    for (const key_case& c : key_cases) {
        // Stored three times because each of the three readers below removes one.
        host::script_key(c.word);
        host::script_key(c.word);
        host::script_key(c.word);
        EXPECT_EQ(screen.get_key(), c.pressed) << c.name;
        EXPECT_EQ(screen.get_key_keypad(), c.keypad) << c.name;
        EXPECT_EQ(screen.poll_key(), c.pressed) << c.name;
    }
}

// A zero word must not end a wait or hide the key behind it. For poll_key, a zero word with
// nothing after it counts as no key.
TEST_F(screen_keys, empty_key_word_is_skipped) {
    host::script_key(0x0000);
    host::script_key(0x011B);
    EXPECT_EQ(screen.get_key(), key::esc);
    host::script_key(0x0000);
    EXPECT_EQ(screen.poll_key(), key::none);
    host::script_key(0x0000);
    host::script_key(0x1C0D);
    EXPECT_EQ(screen.poll_key(), key::enter);
}

TEST_F(screen_keys, poll_key_does_not_wait_and_consumes) {
    const std::uint32_t before = read_ticks();
    EXPECT_EQ(screen.poll_key(), key::none);
    // The clock standing still shows that poll_key did not wait.
    EXPECT_EQ(read_ticks(), before);
    host::script_key(0x3B00);
    EXPECT_EQ(screen.poll_key(), key::f1);
    EXPECT_EQ(screen.poll_key(), key::none);
}

// The wait ends on the very tick at which the key arrives, 30 after the start at 0.
TEST_F(screen_keys, get_key_waits_for_a_later_key) {
    host::script_key_at(machine->now + 30, 0x011B);
    EXPECT_EQ(screen.get_key(), key::esc);
    EXPECT_EQ(machine->now, 30u);
}

// The keys are put in the BIOS buffer before detection, which must neither lose them nor change
// their order.
TEST(screen_keyboard_detection, keeps_keys_typed_ahead_in_order) {
    ui::screen screen;
    fresh_screen(screen);
    for (int w : {0x1E61, 0x3062, 0x2E63}) host::bios_key_store(static_cast<std::uint16_t>(w));
    screen.detect_keyboard();
    EXPECT_EQ(screen.keyboard_service, 0x10);
    EXPECT_EQ(screen.get_key(), character_key('a'));
    EXPECT_EQ(screen.get_key(), character_key('b'));
    EXPECT_EQ(screen.get_key(), character_key('c'));
}

TEST(screen_keyboard_detection, standard_keyboard_uses_service_0) {
    ui::screen screen;
    fresh_screen(screen, {.extended_keyboard = false});
    // Set to the extended service first, so that the 0x00 below has to come from detection.
    screen.keyboard_service = 0x10;
    screen.detect_keyboard();
    EXPECT_EQ(screen.keyboard_service, 0x00);
}

// The standard service drops words that it doesn't know and rewrites the extended ones: 0x48E0
// becomes 0x4800, and keypad Enter 0xE00D becomes 0x1C0D. A peek leaves the word in place, so the
// get_key after it sees the same key.
TEST(screen_keyboard_detection, standard_service_hands_grey_keys_as_cursor_keys) {
    ui::screen screen;
    fresh_screen(screen);
    ASSERT_EQ(screen.keyboard_service, 0x00);
    host::script_key(0x8500);  // F11: unknown to the standard service
    host::script_key(0x48E0);
    EXPECT_EQ(host::bios_key_peek(0x01), std::optional<std::uint16_t>(0x4800));
    EXPECT_EQ(screen.get_key(), key::up);
    host::script_key(0xE00D);  // keypad Enter and slash: the main keyboard's keys
    host::script_key(0xE02F);
    EXPECT_EQ(host::bios_key_peek(0x01), std::optional<std::uint16_t>(0x1C0D));
    EXPECT_EQ(screen.get_key(), key::enter);
    EXPECT_EQ(host::bios_key_read(0x00), std::optional<std::uint16_t>(0x352F));
}

}  // namespace
