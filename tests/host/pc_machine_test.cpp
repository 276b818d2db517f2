/*
 * Drives the emulated BIOS services for keys, screen and clock, along with video memory and
 * console output. Each test first installs its own test machine, then acts through host calls and
 * checks what those calls or the machine object report.
 */
#include <gtest/gtest.h>

#include "host/pc/pc.h"
#include "host/testmachine/test_backend.h"

namespace {

TEST(pc_machine, KeyboardBufferHolds16Words) {
    host::install_test_machine();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(host::bios_key_store(static_cast<std::uint16_t>(0x1E61 + i)));
    EXPECT_FALSE(host::bios_key_store(0x1E61)) << "the buffer is full";
    // The peek leaves the word queued, so the read returns the same one and frees the slot that
    // 0x3062 then takes.
    EXPECT_EQ(host::bios_key_peek(0x11), std::optional<std::uint16_t>(0x1E61));
    EXPECT_EQ(host::bios_key_read(0x10), std::optional<std::uint16_t>(0x1E61));
    EXPECT_TRUE(host::bios_key_store(0x3062));
}

TEST(pc_machine, ExtendedServicesMissingOnAnOldKeyboard) {
    host::install_test_machine({.extended_keyboard = false});
    // Refused although the buffer is empty, unlike in the test above.
    EXPECT_FALSE(host::bios_key_store(0xFFFF));
    host::script_key(0x1E61);  // typed keys still arrive
    EXPECT_EQ(host::bios_key_peek(0x01), std::optional<std::uint16_t>(0x1E61));
    EXPECT_EQ(host::bios_key_read(0x00), std::optional<std::uint16_t>(0x1E61));
}

TEST(pc_machine, ScrollRectangle) {
    host::install_test_machine();
    host::bios_set_cursor(0, 0);
    host::bios_write_char_attr('A', 0x1F);
    host::bios_set_cursor(1, 0);
    host::bios_write_char_attr('B', 0x1F);
    // The BIOS calls count rows and columns from 0, the cell helpers from 1. Scrolling up moves
    // 'B' from row 1 to row 0, read as cell (1, 1), and the vacated cell takes attribute 0x4E.
    host::bios_scroll(true, 1, 0x4E, 0, 0, 1, 0);
    EXPECT_EQ(host::cell_char(1, 1), 'B');
    EXPECT_EQ(host::cell_char(2, 1), ' ');
    EXPECT_EQ(host::cell_attribute(2, 1), 0x4E);
    host::bios_scroll(false, 1, 0x07, 0, 0, 1, 0);
    EXPECT_EQ(host::cell_char(2, 1), 'B');
    // A count of 0 blanks the whole rectangle, here all 25 rows of 80 columns.
    host::bios_scroll(true, 0, 0x70, 0, 0, 24, 79);
    EXPECT_EQ(host::dump_text_row(2), std::string(80, ' '));
    EXPECT_EQ(host::cell_attribute(25, 80), 0x70);
}

TEST(pc_machine, MidnightFlagClearedByTheRead) {
    host::test_machine& m = host::install_test_machine();
    // Starts on the day's last tick, so one more wraps the count to 0.
    host::set_virtual_ticks(host::bios_ticks_per_day - 1);
    m.now += 1;
    const host::tick_reading r = host::bios_read_ticks();
    EXPECT_EQ(r.ticks, 0u);
    EXPECT_TRUE(r.midnight);
    EXPECT_FALSE(host::bios_read_ticks().midnight);
}

TEST(pc_machine, AbsentVideoMemoryReadsOpenBus) {
    host::install_test_machine();
    EXPECT_TRUE(host::video_memory(host::mono_segment).empty());
    host::memory_write(host::mono_segment, 0x0FFE, 0x55);
    EXPECT_EQ(host::memory_read(host::mono_segment, 0x0FFE), 0xFF);
    host::memory_write(host::colour_segment, 0x1FFE, 0x55);
    EXPECT_EQ(host::memory_read(host::colour_segment, 0x1FFE), 0x55);
}

TEST(pc_machine, ConsoleTextIsCaptured) {
    host::test_machine& m = host::install_test_machine();
    host::pc_console_write("\nZEPMSG: body missing\n");
    EXPECT_EQ(m.console, "\nZEPMSG: body missing\n");
}

}  // namespace
