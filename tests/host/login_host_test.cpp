/*
 * Checks two text parsers against tables of literal input, so no login service or system file is
 * involved. One decides from a session record whether a user occupies a given seat, the other
 * extracts the range of user ids.
 */
#include <gtest/gtest.h>

#include "host/proc/login_account.h"
#include "host/proc/seat_sessions.h"

namespace {

TEST(SeatSessions, OnlyUsersSessionsOnTheSeatCount) {
    struct row {
        const char* what;
        const char* record;
        bool in_use;
    };
    // A record without CLASS or STATE=closing still counts, but one without SEAT does not. The
    // seat01 row rules out a prefix match.
    const row rows[] = {
        {"a user on seat0", "UID=1001\nUSER=kim\nSEAT=seat0\nCLASS=user\nSTATE=active\n", true},
        {"opening", "SEAT=seat0\nCLASS=user\nSTATE=opening\n", true},
        {"no class given", "SEAT=seat0\nSTATE=online\n", true},
        {"closing", "SEAT=seat0\nCLASS=user\nSTATE=closing\n", false},
        {"the greeter", "SEAT=seat0\nCLASS=greeter\nSTATE=active\n", false},
        {"another seat", "SEAT=seat1\nCLASS=user\nSTATE=active\n", false},
        {"no seat (ssh)", "CLASS=user\nSTATE=active\n", false},
        {"a seat with a longer name", "SEAT=seat01\nCLASS=user\n", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(host::is_user_session_on(r.record, "seat0"), r.in_use) << r.what;
}

TEST(LoginAccount, UserIdRangeOfLoginDefs) {
    struct row {
        const char* text;
        uid_t first, last;
    };
    // Each bound falls back by itself: 1500 pairs with the default 60000. A malformed, missing or
    // zero number also leaves the default.
    const row rows[] = {
        {"", 1000, 60000},
        {"UID_MIN\t\t 2000\nUID_MAX 2999\n", 2000, 2999},
        {"# UID_MIN 5\n  UID_MIN 1500\r\n", 1500, 60000},
        {"UID_MINIMUM 5\nUID_MIN 12x\nUID_MAX\n", 1000, 60000},
        {"UID_MIN 0\n", 1000, 60000},
    };
    for (const row& r : rows) {
        const host::user_uid_range range = host::user_uids_of(r.text);
        EXPECT_EQ(range.first, r.first) << r.text;
        EXPECT_EQ(range.last, r.last) << r.text;
    }
}

}  // namespace
