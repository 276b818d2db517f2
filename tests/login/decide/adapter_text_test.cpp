#include "login/decide/adapter_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AdapterText, GreetdConfigurationGainsOneInitialSession) {
    const std::string base =
        "[terminal]\nvt = 1\n\n[default_session]\ncommand = \"agreety --cmd /bin/sh\"\n"
        "user = \"_greetd\"";
    const auto text = login::greetd_config_text(base, "kim", "sway --unsupported-gpu \"x\\y\"",
                                                "/run/zeplogin/greetd-initial.run");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, base +
                         "\n\n# Added by zeplogin for one automatic login at this boot.\n"
                         "[general]\n"
                         "runfile = \"/run/zeplogin/greetd-initial.run\"\n\n"
                         "[initial_session]\n"
                         "command = \"sway --unsupported-gpu \\\"x\\\\y\\\"\"\n"
                         "user = \"kim\"\n");
}

TEST(AdapterText, GreetdGeneralTableGainsTheRunFile) {
    const auto text = login::greetd_config_text(
        "[general]\nsource_profile = false\n[terminal]\nvt = 7\n", "kim", "sh", "/r/g.run");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "[general]\nrunfile = \"/r/g.run\"\nsource_profile = false\n[terminal]\nvt = 7\n"
              "\n# Added by zeplogin for one automatic login at this boot.\n"
              "[initial_session]\ncommand = \"sh\"\nuser = \"kim\"\n");
}

TEST(AdapterText, GreetdBaseWithItsOwnInitialSessionOrRunFileIsRefused) {
    for (const char* base : {"[ initial_session ]\ncommand = \"x\"\n",
                             "a = 1\n  [initial_session]\n", "[general]\n runfile = \"/run/x\"\n"})
        EXPECT_FALSE(login::greetd_config_text(base, "kim", "sh", "/r")) << base;
    EXPECT_TRUE(login::greetd_config_text("# [initial_session] is ours\n", "kim", "sh", "/r"));
}

TEST(AdapterText, LightdmDropIn) {
    EXPECT_EQ(login::lightdm_dropin_text("kim"),
              "# Written by zeplogin for one automatic login; removed when the session opens.\n"
              "[Seat:*]\n"
              "autologin-user=kim\n"
              "autologin-user-timeout=0\n");
}

TEST(AdapterText, AgettyArguments) {
    using list = std::vector<std::string>;
    EXPECT_EQ(login::agetty_arguments("/sbin/agetty", "tty1", std::nullopt),
              (list{"/sbin/agetty", "-o", "-p -- \\u", "--noclear", "tty1", "linux"}));
    EXPECT_EQ(login::agetty_arguments("/sbin/agetty", "tty2", std::string("kim")),
              (list{"/sbin/agetty", "-o", "-p -f -- \\u", "--noclear", "--autologin", "kim", "tty2",
                    "linux"}));
}

TEST(AdapterText, HandoverNoteRoundTrips) {
    const login::handover_note note{"kim", 2, 33};
    EXPECT_EQ(login::handover_note_text(note), "login=kim\nsession=2\nslot=33\n");
    EXPECT_EQ(login::read_handover_note(login::handover_note_text(note)), note);
}

TEST(AdapterText, HandoverNoteRefusesAnythingElse) {
    for (const char* text :
         {"", "login=kim\nsession=2\nslot=33", "login=kim\nsession=3\nslot=33\n",
          "login=kim\nsession=1\nslot=0\n", "login=-rf\nsession=1\nslot=1\n",
          "login=a b\nsession=1\nslot=1\n", "login=kim\nsession=1\nslot=1\nextra=1\n",
          "session=1\nlogin=kim\nslot=1\n", "login=kim\nsession=1x\nslot=1\n"})
        EXPECT_FALSE(login::read_handover_note(text)) << text;
}

}  // namespace
