#include "apup/data/line_reading.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "kit/temp_network.h"

using namespace apup;

namespace {

TEST(line_reading, OutOfMemoryIsAResult) {
    EXPECT_EQ(without_throwing([]() -> sys::data_result { throw std::bad_alloc(); }),
              sys::data_no_memory);
    EXPECT_EQ(without_throwing([] { return sys::data_table_full; }), sys::data_table_full);
}

// The read sees the whole file; its failure is the outcome, else the close's.
TEST(line_reading, ReadsTheWholeFileAndGivesTheReadsResult) {
    temp_network net;
    write_host_file(net.at("vol1/DATA.ZEP"), "ONE\r\nTWO\r\n");
    for (const sys::data_result read_rc : {sys::data_ok, sys::data_invalid}) {
        std::string lines;
        const sys::data_result rc =
            read_line_file("VOL1:\\DATA.ZEP", [&](sys::line_file& file, std::uint32_t remaining) {
                EXPECT_EQ(remaining, 10u);
                char line[sys::line_maximum + 1];
                while (remaining > 0) {
                    EXPECT_EQ(sys::read_line(file, line, sys::line_maximum, remaining), 0);
                    lines += line;
                    lines += ';';
                }
                return read_rc;
            });
        EXPECT_EQ(rc, read_rc);
        EXPECT_EQ(lines, "ONE;TWO;");
    }
}

// A failed open reaches the open_failed step, whose result is the outcome;
// nothing is read.
TEST(line_reading, FailedOpenGoesToItsStep) {
    temp_network net;
    bool read = false;
    const auto reader = [&](sys::line_file&, std::uint32_t) {
        read = true;
        return sys::data_ok;
    };
    EXPECT_EQ(read_line_file("VOL1:\\MISSING.ZEP", reader), 2);
    sys::data_result seen = sys::data_ok;
    EXPECT_EQ(read_line_file("VOL1:\\MISSING.ZEP", reader,
                             [&](sys::data_result open_rc) {
                                 seen = open_rc;
                                 return sys::data_table_full;
                             }),
              sys::data_table_full);
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(read);
}

}  // namespace
