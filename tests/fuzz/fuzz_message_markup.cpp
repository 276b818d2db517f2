// The message markup reader over any text, as a message box reads it:
// parameters expanded, the text measured and laid out. Words are never
// empty, never longer than 40 characters and hold no separator or escape;
// the layout stays within its 23 records and every line within the box.
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_message_box.h"
#include "ui/message_markup.h"

namespace {

class checking_sink final : public ui::markup_sink {
  public:
    explicit checking_sink(char escape) : escape_(escape) {}
    void title_word(std::string_view w) override { check(w); }
    void body_word(std::string_view w) override { check(w); }
    void bottom_word(std::string_view w) override { check(w); }
    void diagnostic(const char* message) override {
        if (message == nullptr || *message == '\0') std::abort();
    }

  private:
    void check(std::string_view w) const {
        if (w.empty() || w.size() > ui::markup_word_limit) std::abort();
        if (w.find_first_of(" \t\r\n") != std::string_view::npos) std::abort();
        if (escape_ != ' ' && w.find(escape_) != std::string_view::npos) std::abort();
    }
    char escape_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // A blank escape reads plain text; any other byte is the markup escape.
    const char escape = static_cast<char>(data[0]);
    const char* text = reinterpret_cast<const char*>(data) + 1;
    const int length = static_cast<int>(size - 1);
    const std::array<std::string, 6> parameters = {"ONE", "two words", "", "$T", "$C", "$N"};
    const std::string expanded = ui::expand_message_text(text, length, escape, parameters);
    checking_sink sink(escape);
    ui::read_message(expanded, escape, sink);
    check_message_box(expanded, escape);
    return 0;
}
