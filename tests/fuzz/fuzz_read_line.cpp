// read_line over any bytes, any maximum and any claimed remaining count:
// lines never exceed the maximum nor hold a line end, and reading ends.
#include <cstdlib>
#include <cstring>

#include "fuzz_network.h"
#include "sys/line_file.h"

using namespace sys;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t maximum = data[0] == 0 ? 1 : data[0];
    const bool claim_more = data[1] & 1;
    put_fuzz_file("LINES.TXT", data + 2, size - 2);
    line_file file;
    std::uint32_t remaining = 0;
    if (open_line_file("SYS:\\LINES.TXT", file, remaining) != 0) std::abort();
    if (claim_more) remaining += data[1];
    char line[line_maximum + 1];
    for (std::size_t calls = 0; remaining > 0; ++calls) {
        if (calls > size + 2) std::abort();  // no progress
        const std::uint32_t before = remaining;
        if (read_line(file, line, maximum, remaining) != 0) std::abort();
        if (std::strlen(line) > maximum) std::abort();
        if (std::strpbrk(line, "\r\n") != nullptr) std::abort();
        if (remaining >= before) std::abort();
    }
    if (close_line_file(file) != 0) std::abort();
    return 0;
}
