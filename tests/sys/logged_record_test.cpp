/*
 * Pins down the 16-byte record of a login: its byte layout, the way back from bytes to values, and
 * its place in a file indexed by connection number. Encoding takes whatever it is given and cuts
 * or replaces what does not fit, while decoding and the offset return an optional that is empty
 * for input without a meaning.
 */
#include "sys/logged_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LoggedRecord, EncodesTheDocumentedBytes) {
    const sys::logged_bytes bytes = sys::encode_logged_record("kim", 2, true, 0x01020304u);
    // Ten bytes of login padded with blanks, one of session, one of the automatic flag and four of
    // time, low byte first: 0x01020304 is stored as 04 03 02 01.
    const std::string expected("kim       \x02\x01\x04\x03\x02\x01", 16);
    EXPECT_EQ(std::string(bytes.data(), bytes.size()), expected);
}

TEST(LoggedRecord, RoundTripsAndCutsLongNames) {
    struct row {
        std::string login;
        int session;
        bool automatic;
        std::uint32_t began;
        sys::logged_record expected;
    };
    // The fourth expected value tells that the login was cut. A ten-letter name fills the field as
    // a cut one does, yet must come back with false, so a full field alone is no sign of cutting.
    const row rows[] = {
        {"ab", 1, true, 1767225600u, {"ab", 1, true, false, 1767225600u}},
        {"tenletters", 0, false, 0xFFFFFFFFu, {"tenletters", 0, false, false, 0xFFFFFFFFu}},
        {"elevenchars", 2, false, 7u, {"elevenchar", 2, false, true, 7u}},
        {"x", 9, true, 1u, {"x", 0, true, false, 1u}},  // session out of range stored as 0
    };
    for (const row& r : rows) {
        const sys::logged_bytes bytes =
            sys::encode_logged_record(r.login, r.session, r.automatic, r.began);
        const auto back = sys::decode_logged_record(bytes);
        // Stops here on an empty result, which must not be dereferenced below.
        ASSERT_TRUE(back.has_value()) << r.login;
        const sys::logged_record& want = r.expected;
        EXPECT_EQ(*back, want) << r.login;
    }
}

TEST(LoggedRecord, ZerosAreNobody) {
    const sys::logged_bytes zeros{};
    EXPECT_FALSE(sys::decode_logged_record(zeros).has_value());
}

TEST(LoggedRecord, OffsetsOfConnections) {
    // The offset is (connection - 1) * 16, so connection 3 is at 32; numbers outside 1 to 255 have
    // none.
    EXPECT_EQ(sys::logged_record_offset(1), 0u);
    EXPECT_EQ(sys::logged_record_offset(3), 32u);
    EXPECT_EQ(sys::logged_record_offset(255), 254u * 16u);
    EXPECT_FALSE(sys::logged_record_offset(0).has_value());
    EXPECT_FALSE(sys::logged_record_offset(256).has_value());
}

}  // namespace
