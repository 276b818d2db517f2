#include "fuzz_message_box.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "ui/message.h"
#include "ui/message_layout.h"

namespace {

void ignore_diagnostic(const char*) {}

}  // namespace

void check_message_box(std::string_view expanded, char escape) {
    const ui::message_measure measure = ui::measure_message(expanded, escape, ignore_diagnostic);
    const int wrap = ui::message_wrap_width(measure);
    // Records with room behind them, so that a write past the last record
    // is seen.
    static std::array<std::uint8_t, ui::message_lines_size + 64> area;
    area.fill(0xA5);
    const auto records = std::span(area).first(ui::message_lines_size);
    const ui::message_layout layout =
        ui::lay_out_message(expanded, escape, wrap, measure, records, ignore_diagnostic);
    for (std::size_t i = ui::message_lines_size; i < area.size(); ++i) {
        if (area[i] != 0xA5) std::abort();
    }
    if (layout.lines < 1 || layout.lines > static_cast<int>(ui::message_line_count)) std::abort();
    if (layout.width < 1 || layout.width > static_cast<int>(ui::message_line_text)) std::abort();
    for (int k = 0; k < layout.lines; ++k) {
        const ui::message_line_view line = ui::message_line_at(records, k);
        if (line.start < 1 || line.text.size() > ui::message_line_text) std::abort();
        // A word's trailing blank may stand in the margin; its text may not.
        std::string_view text = line.text;
        if (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        if (line.start - 1 + static_cast<int>(text.size()) > layout.width) std::abort();
    }
}
