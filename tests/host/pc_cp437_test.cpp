/*
 * Checks the code page 437 tables: conversion to Unicode and back, the plain ASCII substitutes,
 * and the directions in which box-drawing characters connect.
 */
#include "host/pc/pc_cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(pc_cp437, GlyphsRoundTripAndFallbacksArePrintable) {
    // Code 0 is left out because it becomes a space, which comes back as 0x20 and not as 0.
    for (int c = 1; c < 256; ++c) {
        const auto b = static_cast<std::uint8_t>(c);
        EXPECT_EQ(host::cp437_from_unicode(host::cp437_to_unicode(b)), c == 0xFF ? 0xFF : c)
            << std::hex << c;
        const char a = host::cp437_to_ascii(b);
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << std::hex << c;
    }
    EXPECT_EQ(host::cp437_to_unicode(0), U' ');
    EXPECT_EQ(host::cp437_to_ascii('A'), 'A');
    EXPECT_EQ(host::cp437_to_ascii(0x82), 'e');
    EXPECT_EQ(host::cp437_to_ascii(0xCD), '-');
    EXPECT_EQ(host::cp437_to_ascii(0xBA), '|');
    EXPECT_EQ(host::cp437_to_ascii(0xC9), '+');
}

TEST(pc_cp437, FrameCharactersHaveTheirArms) {
    struct arms_case {
        std::uint8_t c;
        std::uint8_t arms;
    };
    using host::arm_down, host::arm_left, host::arm_right, host::arm_up;
    // Double and single corners give the same arms, as 0xC9 and 0xDA show; letters and block
    // characters have none.
    const arms_case cases[] = {
        {0xC9, arm_down | arm_right},
        {0xBB, arm_down | arm_left},
        {0xC8, arm_up | arm_right},
        {0xBC, arm_up | arm_left},
        {0xCD, arm_left | arm_right},
        {0xBA, arm_up | arm_down},
        {0xC5, arm_up | arm_down | arm_left | arm_right},
        {0xDA, arm_down | arm_right},
        {0xB2, 0},
        {'A', 0},
        {0xDB, 0},
    };
    // The unary plus promotes the byte to int, so a failure prints a number instead of a raw
    // character.
    for (const arms_case& c : cases)
        EXPECT_EQ(host::cp437_line_arms(c.c), c.arms) << std::hex << +c.c;
}

}  // namespace
