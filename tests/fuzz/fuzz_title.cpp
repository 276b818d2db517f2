// The class title file's reader over any text: the title is what follows
// the first two bytes up to a "^" or a line end, cut to 38 characters and
// to the buffer given, and always NUL-terminated inside it.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sys/autolog_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Byte 0: the buffer's size (0 to 63); the rest is the text read.
    const std::size_t room = data[0] % 64;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    text = text.substr(0, sys::title_read_maximum);
    std::array<char, 64> buffer;
    buffer.fill('\x7f');
    sys::class_title_of(text, std::span(buffer).first(room));
    for (std::size_t i = room; i < buffer.size(); ++i) {
        if (buffer[i] != '\x7f') std::abort();
    }
    if (room == 0) return 0;
    const std::size_t length = strnlen(buffer.data(), room);
    if (length >= room || length > sys::class_title_maximum) std::abort();
    const std::string_view title(buffer.data(), length);
    const std::string_view field = text.substr(std::min<std::size_t>(2, text.size()));
    if (field.substr(0, length) != title) std::abort();
    if (title.find_first_of("^\r\n") != std::string_view::npos) std::abort();
    return 0;
}
