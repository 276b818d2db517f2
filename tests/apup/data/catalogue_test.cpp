/*
 * Checks how a catalogue file becomes a table of ID and description pairs and how a table is
 * written back. The read tests load files through a table that already holds a stale entry, and
 * compare the result with reading the same bytes from memory. The field tests take a description
 * apart both field by field and in one pass, and expect the same answer. The write tests look at
 * the file's bytes, its attributes and the folder's contents, since a refused write must leave the
 * old catalogue whole and no temporary file behind.
 */
#include "apup/data/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "kit/temp_network.h"

using namespace apup;

namespace {

// A catalogue read over a table that held an entry before.
struct loaded_catalogue {
    // The stale entry shows up in the count if a read appends to the table or, on failure, leaves
    // it as it was.
    catalogue entries{{"STALE", "stale entry"}};
    sys::data_result result;

    explicit loaded_catalogue(std::string_view path) {
        result = read_catalogue(path, catalogue_capacity, entries);
    }
    std::size_t count() const { return entries.size(); }
    std::string entry(std::size_t i) const { return entries[i].id + "|" + entries[i].description; }
};

std::string numbered_catalogue(int entries) {
    std::string text;
    for (int i = 0; i < entries; ++i) {
        // Two lines for each entry, so numbered_catalogue(450) has 900 lines, of which a read
        // capped at 400 entries uses the first 800.
        text += "P" + std::to_string(i) + "\r\n  Title " + std::to_string(i) + "^x^F:\\P\r\n";
    }
    return text;
}

struct catalogue_case {
    const char* name;
    std::string contents;
    // The count covers the whole table, while first_entries may list just its beginning, as for
    // the 450-entry file.
    std::size_t count;
    std::vector<std::string> first_entries;  // "id|description"
};

TEST(catalogue, ReadCases) {
    // A line is cut at 255 characters and the other 45 count as the next line. They become an ID
    // with B as their description, and DB is left as a third ID without one.
    const std::string long_line(300, 'L');
    // Blank lines between entries are skipped, but one at the very start is taken as an empty ID.
    // A then becomes its description, DA pairs with B, and DB ends up alone.
    const catalogue_case cases[] = {
        {"empty", "", 0, {}},
        {"two entries",
         "MATH1\r\n  Math^x^W:\\M\r\nART\r\n  Art^^F:\\A\r\n",
         2,
         {"MATH1|  Math^x^W:\\M", "ART|  Art^^F:\\A"}},
        {"leading blank line shifts the pairing",
         "\r\nA\r\n\r\n\r\nDA\r\n\r\nB\r\n\r\nDB\r\n\r\n",
         3,
         {"|A", "DA|B", "DB|"}},
        {"blank lines between", "A\r\n\r\n\r\nDA\r\n\r\nB\r\n\r\nDB\r\n\r\n", 2, {"A|DA", "B|DB"}},
        {"missing last description", "A\r\nDA\r\nB\r\n", 2, {"A|DA", "B|"}},
        {"300-character line shifts the pairing",
         "A\r\n" + long_line + "\r\nB\r\nDB\r\n",
         3,
         {"A|" + long_line.substr(0, 255), long_line.substr(255) + "|B", "DB|"}},
        {"more than 400 entries",
         numbered_catalogue(450),
         400,
         {"P0|  Title 0^x^F:\\P", "P1|  Title 1^x^F:\\P"}},
    };
    temp_network net;
    for (const auto& c : cases) {
        write_host_file(net.at("sys/ALLITEMS.ZEP"), c.contents);
        loaded_catalogue cat("SYS:\\ALLITEMS.ZEP");
        EXPECT_EQ(cat.result, sys::data_ok) << c.name;
        // Asserted rather than expected, because the loop below indexes the table.
        ASSERT_EQ(cat.count(), c.count) << c.name;
        for (std::size_t i = 0; i < c.first_entries.size(); ++i) {
            EXPECT_EQ(cat.entry(i), c.first_entries[i]) << c.name;
        }
        // The same bytes in memory read as the file does.
        sys::line_file file;
        std::uint32_t remaining = 0;
        ASSERT_EQ(sys::open_line_bytes(c.contents, file, remaining), sys::data_ok);
        catalogue memory{{"STALE", "stale entry"}};
        EXPECT_EQ(read_catalogue_entries(file, remaining, catalogue_capacity, memory),
                  sys::data_ok);
        ASSERT_EQ(memory.size(), cat.count()) << c.name;
        for (std::size_t i = 0; i < memory.size(); ++i) {
            EXPECT_EQ(memory[i].id + "|" + memory[i].description, cat.entry(i)) << c.name;
        }
    }
}

TEST(catalogue, MissingCatalogueIsCreatedEmpty) {
    temp_network net;
    loaded_catalogue cat("SYS:\\ALLOFFIC.ZEP");
    EXPECT_EQ(cat.result, sys::data_ok);
    EXPECT_EQ(cat.count(), 0u);
    ASSERT_TRUE(host_file_exists(net.at("sys/ALLOFFIC.ZEP")));
    EXPECT_EQ(read_host_file(net.at("sys/ALLOFFIC.ZEP")), "");
}

// Only a missing file is created, not a missing folder. The stale entry must be gone even though
// the read failed.
TEST(catalogue, MissingFolderGivesPathNotFound) {
    temp_network net;
    loaded_catalogue cat("SYS:\\NOWHERE\\ALLITEMS.ZEP");
    EXPECT_EQ(cat.result, sys::from_dos(host::dos_path_not_found));
    EXPECT_EQ(cat.count(), 0u);
}

// The two results default to data_ok, so only the cases with a field too long to fit name another
// one.
struct field_case {
    std::string description;
    std::string title;
    std::string drive;
    std::string directory;
    sys::data_result title_result = sys::data_ok;
    sys::data_result directory_result = sys::data_ok;
};

TEST(catalogue, FieldPickers) {
    // The title holds 38 characters, so 40 are cut to 38. The directory holds 36 with its
    // backslash: 35 letters fit and 36 are cut. A cut field is still filled in, along with
    // data_invalid.
    const std::string long_title = "  " + std::string(40, 'T') + "^x^W:\\D";
    const std::string long_dir = "  T^x^W:\\" + std::string(36, 'D');
    const std::string max_dir = "  T^x^W:\\" + std::string(35, 'D');
    // The title starts at the third character and ends at the first caret. Drive and directory
    // come from the third field, up to the next caret: the drive is the colon and the character
    // before it, the directory starts at the backslash. With one caret there is no third field, so
    // both are empty.
    const field_case cases[] = {
        {"  Math Skills^grade 3^W:\\APPS\\MATH", "Math Skills", "W:", "\\APPS\\MATH"},
        {"  Only a title", "Only a title", "", ""},
        {"  One caret^W:\\APPS", "One caret", "", ""},
        {"  T^x^\\APPS", "T", "", "\\APPS"},
        {"  T^x^W:", "T", "W:", ""},
        {"  T^x^W:\\A^more^fields", "T", "W:", "\\A"},
        {"  T^x^none^W:\\A", "T", "", ""},
        {"  T^x^ on F:\\A\\B", "T", "F:", "\\A\\B"},
        {"  T^x^:\\A", "T", ":", "\\A"},
        {"xx", "", "", ""},
        {"x", "", "", ""},
        {"", "", "", ""},
        {long_title, std::string(38, 'T'), "W:", "\\D", sys::data_invalid, sys::data_ok},
        {max_dir, "T", "W:", "\\" + std::string(35, 'D')},
        {long_dir, "T", "W:", "\\" + std::string(35, 'D'), sys::data_ok, sys::data_invalid},
    };
    for (const auto& c : cases) {
        // The old values show that a picker sets its output even when the field is empty.
        std::string title = "stale", drive = "stale", directory = "stale";
        const std::string& line = c.description;
        EXPECT_EQ(entry_title(line, title), c.title_result) << c.description;
        EXPECT_EQ(entry_drive(line, drive), sys::data_ok) << c.description;
        EXPECT_EQ(entry_directory(line, directory), c.directory_result) << c.description;
        EXPECT_EQ(title, c.title) << c.description;
        EXPECT_EQ(drive, c.drive) << c.description;
        EXPECT_EQ(directory, c.directory) << c.description;
        // Read in one pass, the line gives the same fields.
        const description_fields fields = parse_description(line);
        EXPECT_EQ(fields.title + "|" + fields.drive + "|" + fields.directory,
                  c.title + "|" + c.drive + "|" + c.directory)
            << c.description;
        EXPECT_EQ(fields.title_cut, c.title_result != sys::data_ok) << c.description;
        EXPECT_FALSE(fields.drive_cut) << c.description;
        EXPECT_EQ(fields.directory_cut, c.directory_result != sys::data_ok) << c.description;
    }
}

// `net` must stay declared before `zep`, as members are initialized in that order and the path
// comes from the network.
struct write_fixture : ::testing::Test {
    temp_network net;
    std::string zep = net.at("sys/ALLITEMS.ZEP");
    const catalogue entries{{"MATH1", "  Math^x^W:\\M"}, {"ART", "  Art^y^F:\\A"}};
    const std::string written = "MATH1\r\n  Math^x^W:\\M\r\nART\r\n  Art^y^F:\\A\r\n";
};

TEST_F(write_fixture, WriteWithoutOldCatalogue) {
    ASSERT_FALSE(host_file_exists(zep));
    EXPECT_EQ(write_catalogue("SYS:", entries), sys::data_ok);
    EXPECT_EQ(read_host_file(zep), written);
    // The exact listing also shows that no temporary file stays in the folder.
    EXPECT_EQ(files_in(net.at("sys")), std::vector<std::string>{"ALLITEMS.ZEP"});
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("SYS:\\ALLITEMS.ZEP", attributes), host::dos_ok);
    EXPECT_TRUE(attributes & host::attr_shareable);

    loaded_catalogue cat("SYS:\\ALLITEMS.ZEP");
    ASSERT_EQ(cat.count(), 2u);
    EXPECT_EQ(cat.entry(1), "ART|  Art^y^F:\\A");
}

// The folder may be given with or without the trailing backslash. An empty table is a valid write
// and leaves an empty file.
TEST_F(write_fixture, WriteReplacesOldCatalogue) {
    write_host_file(zep, "OLD\r\nold entry\r\n");
    EXPECT_EQ(write_catalogue("SYS:\\", entries), sys::data_ok);
    EXPECT_EQ(read_host_file(zep), written);
    EXPECT_EQ(write_catalogue("SYS:", {}), sys::data_ok);
    EXPECT_EQ(read_host_file(zep), "");
}

TEST_F(write_fixture, FailedWriteLeavesOldCatalogueWhole) {
    const std::string old = "OLD\r\nold entry\r\n";
    write_host_file(zep, old);

    // The old catalogue is read only: the rename is refused and the
    // temporary file goes again.
    ASSERT_EQ(host::set_file_attributes("SYS:\\ALLITEMS.ZEP", host::attr_read_only), host::dos_ok);
    EXPECT_EQ(write_catalogue("SYS:", entries), sys::from_dos(host::dos_access_denied));
    EXPECT_EQ(read_host_file(zep), old);
    EXPECT_EQ(files_in(net.at("sys")), std::vector<std::string>{"ALLITEMS.ZEP"});
}

TEST_F(write_fixture, LinesThatCannotBeReadBackAreRefused) {
    const std::string old = "OLD\r\nold entry\r\n";
    const std::string too_long(254, 'x');
    struct bad_case {
        const char* name;
        std::vector<const char*> ids, descriptions;
        sys::data_result result;
    };
    // The reader skips a blank line inside the file, so an empty description there would shift the
    // later pairs. After the last ID it is harmless, since a missing last description reads as
    // empty.
    const bad_case cases[] = {
        {"empty ID", {"", "B"}, {"d", "d"}, sys::data_invalid},
        {"empty description inside", {"A", "B"}, {"", "d"}, sys::data_invalid},
        {"empty last description", {"A", "B"}, {"d", ""}, sys::data_ok},
        {"description of 254 characters", {"A"}, {too_long.c_str()}, sys::data_invalid},
        {"line end in an ID", {"A\r\nB"}, {"d"}, sys::data_invalid},
        {"line end in a description", {"A"}, {"d\nx"}, sys::data_invalid},
    };
    for (const auto& c : cases) {
        write_host_file(zep, old);
        catalogue table;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            table.push_back({c.ids[i], c.descriptions[i]});
        EXPECT_EQ(write_catalogue("SYS:", table), c.result) << c.name;
        // The accepted case replaces the file, so the old text is compared only after a refusal.
        if (c.result != sys::data_ok) {
            EXPECT_EQ(read_host_file(zep), old) << c.name;
        }
    }
}

}  // namespace

namespace {

TEST(catalogue, LockFailureGives253) {
    // The semaphore folder cannot exist: no semaphore can be opened.
    temp_network net;
    // A plain file stands where the semaphore folder's parent would have to be, so that folder
    // cannot be created.
    write_host_file(net.at("blocker"), "a file, not a folder");
    net.reconfigure("[shell]\nsemaphores = \"" + net.at("blocker/SEM") + "\"\n");
    write_host_file(net.at("sys/ALLITEMS.ZEP"), "A\r\nDA\r\n");
    loaded_catalogue cat("SYS:\\ALLITEMS.ZEP");
    EXPECT_EQ(cat.result, sys::data_lock_failed);
    EXPECT_EQ(cat.count(), 0u);
    // The write must fail at the lock as the read does, before it touches the catalogue.
    EXPECT_EQ(write_catalogue("SYS:", catalogue{{"B", "DB"}}), sys::data_lock_failed);
    EXPECT_EQ(read_host_file(net.at("sys/ALLITEMS.ZEP")), "A\r\nDA\r\n");
}

}  // namespace
