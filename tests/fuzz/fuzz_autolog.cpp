// The automatic-login readers over any bytes: the defaults file, the class
// title file and the roster's records.
#include <array>
#include <cstdlib>
#include <cstring>

#include "alopt/data/autolog_files.h"
#include "fuzz_network.h"

using namespace alopt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("LOGIN/AUTOLOG/sysdeflt.zep", data, size);
    const int n = read_station_count();
    if (n < 1 || n > 255) std::abort();

    put_fuzz_file("CLASSES/D/C/C.ITM", data, size);
    char title[title_read_maximum];
    // The DOS path of the file just written, since volume SYS is mapped to the folder
    // put_fuzz_file writes below.
    if (read_title_file("SYS:\\CLASSES\\D\\C\\C.ITM", title) != 0) std::abort();
    if (std::strlen(title) > class_title_maximum) std::abort();

    put_fuzz_file("CLASSES/D/C/C.USE", data, size);
    roster_reader reader;
    if (reader.open("SYS:\\CLASSES\\D\\C\\C.USE") != autolog_ok) std::abort();
    // The division drops an incomplete record at the end: a file one byte short of two records
    // must count as 1, so the loop below asks for whole records only and each read has to succeed.
    if (reader.record_count() != size / roster_record_size) std::abort();
    std::array<char, roster_record_size> record{};
    for (std::uint32_t i = 0; i < reader.record_count(); ++i) {
        if (reader.read(record) != autolog_ok) std::abort();
        const int station = roster_station(record);
        if (station < -1 || station > 999) std::abort();
    }
    return 0;
}
