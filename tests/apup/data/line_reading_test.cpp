/*
 * Tests the helpers that open a line file, hand it to a reading step given by the caller and
 * return a data_result, even when memory runs out. read_line_file gives the step the open file and
 * its byte count, or sends a failed open to an optional second step. read_table_file and
 * fill_table do the same for a table, which they empty first. The lambdas here serve as steps and
 * record what reached them.
 */
#include "apup/data/line_reading.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "kit/temp_network.h"

using namespace apup;

namespace {

TEST(line_reading, OutOfMemoryIsAResult) {
    // The lambda has no return statement, so its result type must be written out; it would
    // otherwise be void.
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
        const sys::data_result rc = read_line_file("VOL1:\\DATA.ZEP", [&](sys::line_file& file,
                                                                          std::uint32_t remaining) {
            // Two lines of three letters, each with CR and LF, make 10 bytes.
            EXPECT_EQ(remaining, 10u);
            // One character more than the longest line, for the terminating zero that the += below
            // relies on.
            char line[sys::line_maximum + 1];
            // read_line counts remaining down as it reads, which is what ends this loop.
            while (remaining > 0) {
                EXPECT_EQ(sys::read_line(file, line, sys::line_maximum, remaining), sys::data_ok);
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
    // Without an open_failed step the open's own result comes back.
    EXPECT_EQ(read_line_file("VOL1:\\MISSING.ZEP", reader),
              sys::from_dos(host::dos_file_not_found));
    sys::data_result seen = sys::data_ok;
    // The step's result replaces the open's: the caller gets data_table_full, while seen keeps the
    // file-not-found result.
    EXPECT_EQ(read_line_file("VOL1:\\MISSING.ZEP", reader,
                             [&](sys::data_result open_rc) {
                                 seen = open_rc;
                                 return sys::data_table_full;
                             }),
              sys::data_table_full);
    EXPECT_EQ(seen, sys::from_dos(host::dos_file_not_found));
    EXPECT_FALSE(read);
}

// A table is emptied before anything is read, so a failed open or a read
// out of memory leaves nothing of what it held.
TEST(line_reading, TablesAreEmptiedFirst) {
    temp_network net;
    std::vector<std::string> table{"OLD"};
    const auto add_one = [](sys::line_file&, std::uint32_t, std::vector<std::string>& t) {
        t.emplace_back("NEW");
        return sys::data_ok;
    };
    EXPECT_EQ(read_table_file("VOL1:\\MISSING.ZEP", table, add_one),
              sys::from_dos(host::dos_file_not_found));
    EXPECT_TRUE(table.empty());

    write_host_file(net.at("vol1/DATA.ZEP"), "ONE\r\n");
    table = {"OLD"};
    EXPECT_EQ(read_table_file("VOL1:\\DATA.ZEP", table, add_one), sys::data_ok);
    EXPECT_EQ(table, std::vector<std::string>{"NEW"});

    // fill_table takes lines that are already open, so this part needs no file on the network.
    table = {"OLD"};
    sys::line_file file;
    std::uint32_t remaining = 0;
    ASSERT_EQ(sys::open_line_bytes(std::string_view("ONE\r\n"), file, remaining), sys::data_ok);
    EXPECT_EQ(fill_table(file, remaining, table,
                         [](sys::line_file&, std::uint32_t,
                            std::vector<std::string>& t) -> sys::data_result {
                             // Added before the throw, PART stays in the table: it is emptied
                             // before the step runs, not after a failure.
                             t.emplace_back("PART");
                             throw std::bad_alloc();
                         }),
              sys::data_no_memory);
    EXPECT_EQ(table, std::vector<std::string>{"PART"});
}

}  // namespace
