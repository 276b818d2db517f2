/*
 * Checks the tick-based waits, the midnight rollover and the speaker on a virtual clock, which the
 * test sets and the waits move forward. `machine->now` counts ticks on across days, while
 * `screen.tick_reference` is a tick of the day and starts again at midnight, so the two differ
 * once a day has passed. Most timing tests first call delay_ticks(0) to fix the reference, move
 * the clock, make the call under test and compare both values.
 */
#include <gtest/gtest.h>

#include "host/pc/pc.h"
#include "screen_fixture.h"

using namespace ui;

namespace {

using screen_time = screen_test;

// Neither call lets time pass; each only copies the current tick into tick_reference. Other tests
// rely on this when they open with delay_ticks(0).
TEST_F(screen_time, delay_zero_and_restart_only_set_the_reference) {
    host::set_virtual_ticks(1000);
    screen.delay_ticks(0);
    EXPECT_EQ(screen.tick_reference, 1000u);
    EXPECT_EQ(machine->now, 1000u);
    host::set_virtual_ticks(1010);
    screen.restart_ticks();
    EXPECT_EQ(screen.tick_reference, 1010u);
    EXPECT_EQ(machine->now, 1010u);
}

TEST_F(screen_time, pause_counts_from_now) {
    host::set_virtual_ticks(1000);
    screen.delay_ticks(0);
    host::set_virtual_ticks(1040);  // longer than the pause since the reference
    // Counted from now, the pause ends at 1040 + 18 = 1058. Counted from the reference it would
    // have ended at 1018, already past, and would not wait at all.
    screen.pause_ticks(18);
    EXPECT_EQ(machine->now, 1058u);
    EXPECT_EQ(screen.tick_reference, 1058u);
}

TEST_F(screen_time, delay_counts_from_the_reference) {
    host::set_virtual_ticks(1000);
    screen.delay_ticks(0);
    screen.delay_ticks(50);
    EXPECT_EQ(machine->now, 1050u);
    EXPECT_EQ(screen.tick_reference, 1050u);
    host::set_virtual_ticks(1060);  // 10 ticks after the last delay ended
    // The target is 1050 + 5 = 1055, already past at 1060, so the call returns at once. The
    // reference then becomes the actual time 1060, not the missed target.
    screen.delay_ticks(5);
    EXPECT_EQ(machine->now, 1060u);
    EXPECT_EQ(screen.tick_reference, 1060u);
}

TEST_F(screen_time, negative_delay_before_the_reference_returns_at_once) {
    host::set_virtual_ticks(5);
    screen.delay_ticks(0);
    // The target is 5 - 10 = -5. It must count as past; wrapped round to a tick late in the day it
    // would cost nearly a whole day of waiting.
    screen.delay_ticks(-10);
    EXPECT_EQ(machine->now, 5u);
}

TEST_F(screen_time, delay_across_midnight) {
    host::set_virtual_ticks(ticks_per_day - 10);
    screen.delay_ticks(0);
    // Ten ticks remain of day 0, so the target is tick 10 of day 1: the running clock shows a full
    // day plus 10, the reference just 10.
    screen.delay_ticks(20);
    EXPECT_EQ(machine->now, host::bios_ticks_per_day + 10);
    EXPECT_EQ(screen.tick_reference, 10u);
}

TEST_F(screen_time, target_passed_across_midnight_returns_at_once) {
    struct passed_case {
        const char* name;
        std::uint32_t reference;  // tick of day 0
        std::uint32_t called_at;  // tick of day 1
        std::int16_t n;
    };
    // The targets are tick 10 of day 1, tick 1050 of day 0 and tick 0 of day 1, all behind the
    // call. In the second case the present tick 30 is below 1050, so comparing ticks of the day
    // alone would wait another 1020.
    const passed_case cases[] = {
        {"target after midnight, called later", ticks_per_day - 10, 500, 20},
        {"target before midnight, called after it", 1000, 30, 50},
        {"target at midnight, called after it", ticks_per_day - 5, 3, 5},
    };
    for (const passed_case& c : cases) {
        // Both waiting calls must follow the same midnight rule, so each case runs once through
        // delay_ticks and once through wait_key_or_ticks.
        for (bool with_key_wait : {false, true}) {
            machine = &fresh_screen(screen);
            host::set_virtual_ticks(c.reference);
            screen.delay_ticks(0);
            host::set_virtual_ticks(c.called_at, 1);
            const std::uint64_t called = machine->now;
            if (with_key_wait) {
                EXPECT_EQ(screen.wait_key_or_ticks(c.n), key::none) << c.name;
            } else {
                screen.delay_ticks(c.n);
            }
            EXPECT_EQ(machine->now, called) << c.name << (with_key_wait ? " (key wait)" : "");
            EXPECT_EQ(screen.tick_reference, c.called_at) << c.name;
        }
    }
}

TEST_F(screen_time, midnight_flag_is_handed_to_dos) {
    host::set_virtual_ticks(ticks_per_day - 1);
    read_ticks();
    // Two ticks from the last tick of the day lead over midnight to tick 1.
    machine->now += 2;
    EXPECT_EQ(read_ticks(), 1u);
    EXPECT_EQ(host::bios_data(host::bios_midnight_flag), 0);  // DOS took note
    EXPECT_FALSE(host::bios_read_ticks().midnight);
}

TEST_F(screen_time, wait_key_or_ticks) {
    struct wait_case {
        const char* name;
        std::int64_t key_after;  // -1: no key
        key expected;
        std::uint64_t ends_after;
    };
    // The wait covers ticks 100 to 150 with the end included: a key at 150 is still taken, one at
    // 160 is not and the call ends at 150.
    const wait_case cases[] = {
        {"key within the time", 20, key::esc, 20},
        {"key at the last tick", 50, key::esc, 50},
        {"no key", -1, key::none, 50},
        {"key too late", 60, key::none, 50},
    };
    for (const wait_case& c : cases) {
        machine = &fresh_screen(screen);
        host::set_virtual_ticks(100);
        screen.delay_ticks(0);
        if (c.key_after >= 0)
            host::script_key_at(100 + static_cast<std::uint64_t>(c.key_after), 0x011B);
        EXPECT_EQ(screen.wait_key_or_ticks(50), c.expected) << c.name;
        EXPECT_EQ(machine->now, 100 + c.ends_after) << c.name;
        // The reference moves to the moment the call ended, also when a key cut the wait short, so
        // a following delay counts from the key.
        EXPECT_EQ(screen.tick_reference, 100 + c.ends_after) << c.name;
    }
}

TEST_F(screen_time, wait_key_or_ticks_across_midnight_takes_a_key) {
    host::set_virtual_ticks(ticks_per_day - 5);
    screen.delay_ticks(0);
    host::script_key_at(host::bios_ticks_per_day - 2, 0x1C0D);
    // The target is tick 15 of the next day, a smaller number than the present tick, yet the wait
    // must not count as over: the key comes 3 ticks in, before midnight.
    EXPECT_EQ(screen.wait_key_or_ticks(20), key::enter);
    EXPECT_EQ(machine->now, host::bios_ticks_per_day - 2);
}

TEST_F(screen_time, sound_tone_bounds_and_divisor) {
    struct tone_case {
        int frequency;
        std::uint32_t divisor;  // 0: no tone
    };
    // The first three lie outside 37 to 32767 and make no sound. The others give 1,193,180 divided
    // by the frequency with the fraction dropped: 300 Hz is 3977.27, so 3977.
    const tone_case cases[] = {
        {36, 0}, {32768, 0}, {-5, 0}, {37, 32248}, {300, 3977}, {32767, 36},
    };
    for (const tone_case& c : cases) {
        machine = &fresh_screen(screen);
        const std::uint64_t before = machine->now;
        screen.sound_tone(c.frequency, 4);
        if (c.divisor == 0) {
            EXPECT_TRUE(machine->tones.empty()) << c.frequency;
            EXPECT_EQ(machine->now, before) << c.frequency << ": no tone takes no time";
            continue;
        }
        ASSERT_EQ(machine->tones.size(), 1u) << c.frequency;
        EXPECT_EQ(machine->tones[0].divisor, c.divisor) << c.frequency;
        EXPECT_EQ(machine->tones[0].end - machine->tones[0].start, 4u) << c.frequency;
    }
}

TEST_F(screen_time, speaker_off_ends_a_tone) {
    host::speaker_on(291);  // 1,193,180 / 291: divisor 4100
    // speaker_on does not wait, so the test moves the clock itself; the tone is then measured up
    // to speaker_off.
    machine->now += 7;
    speaker_off();
    ASSERT_EQ(machine->tones.size(), 1u);
    EXPECT_EQ(machine->tones[0].divisor, 4100u);
    EXPECT_EQ(machine->tones[0].end - machine->tones[0].start, 7u);
}

}  // namespace
