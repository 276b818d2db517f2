// The help-file reader over any bytes: at most a buffer's worth read as
// text (CR LF as LF, Ctrl-Z ends it), then shown as a help box in the markup
// of its escape character.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_message_box.h"
#include "ui/help.h"
#include "ui/message_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const char escape = static_cast<char>(data[0]);  // a blank: plain text
    std::array<char, ui::help_buffer_size> buffer{};
    const std::size_t read = std::min(size - 1, buffer.size());
    std::memcpy(buffer.data(), data + 1, read);
    const std::size_t count = ui::help_text(std::span(buffer).first(read));
    if (count > read) std::abort();
    const std::string_view text(buffer.data(), count);
    if (text.find('\x1a') != std::string_view::npos) std::abort();
    const std::array<std::string, 6> none{};
    const std::string expanded =
        ui::expand_message_text(buffer.data(), static_cast<int>(count), escape, none);
    check_message_box(expanded, escape);
    return 0;
}
