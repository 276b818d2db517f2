// The line reader over any bytes in memory, any maximum and any claimed
// remaining count: lines never exceed the maximum nor hold a line end, every
// call consumes, and the lines put back together with their ends give the
// bytes read.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sys/line_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t maximum = data[0] == 0 ? 1 : data[0];
    const bool claim_more = data[1] & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    sys::line_file file;
    std::uint32_t remaining = 0;
    if (sys::open_line_bytes(bytes, file, remaining) != sys::data_ok) std::abort();
    if (remaining != bytes.size()) std::abort();
    if (claim_more) remaining += data[1];
    char line[sys::line_maximum + 1];
    std::size_t consumed = 0;
    for (std::size_t calls = 0; remaining > 0; ++calls) {
        if (calls > size + 2) std::abort();  // no progress
        const std::uint32_t before = remaining;
        if (sys::read_line(file, line, maximum, remaining) != sys::data_ok) std::abort();
        const std::size_t length = std::strlen(line);
        if (length > maximum) std::abort();
        if (std::strpbrk(line, "\r\n") != nullptr) std::abort();
        if (remaining >= before) std::abort();
        const std::size_t used = before - remaining;
        if (consumed < bytes.size()) {
            // The line is the next bytes of the input up to a line end (as a
            // C string: cut at a NUL), followed only by line ends.
            const std::string_view taken = bytes.substr(consumed, used);
            const std::string_view text = taken.substr(0, taken.find_first_of("\r\n"));
            if (text.substr(0, text.find('\0')) != line) std::abort();
            if (taken.find_first_not_of("\r\n", text.size()) != std::string_view::npos)
                std::abort();
        } else if (length != 0) {
            std::abort();  // nothing was left to read
        }
        consumed += used;
    }
    if (!claim_more && consumed != bytes.size()) std::abort();
    if (sys::close_line_file(file) != sys::data_ok) std::abort();
    return 0;
}
