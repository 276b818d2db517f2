/*
 * Emulates the BIOS side of a text-mode PC on a single static machine state that holds video
 * cells, BIOS data bytes, cursor, key ring and speaker flag. Most services fetch that state
 * through machine(), which brings the back end up first, then change it and leave the back end to
 * show the result. Keys travel the other way: the back end's take_input fills the ring through
 * keyboard_type, and take_key empties it for the read and peek services. The functions a back end
 * calls to set up or draw the machine use state() directly, so they work without starting a back
 * end.
 */
#include "host/pc/pc.h"

#include <algorithm>
#include <ctime>

#include "host/pc/pc_backend.h"

namespace host {
namespace {

constexpr std::size_t colour_memory_cells = 0x2000;  // 16 KB
constexpr std::size_t mono_memory_cells = 0x0800;    // 4 KB
constexpr std::uint8_t open_bus = 0xFF;
constexpr std::uint32_t timer_clock = 1'193'180;
constexpr std::uint8_t equipment_colour = 0x21;  // 80-column colour, diskette
constexpr std::uint8_t equipment_mono = 0x31;
constexpr std::uint8_t equipment_video_bits = 0x30;  // 30h monochrome, 20h 80-column colour
constexpr std::uint8_t equipment_colour_bit = 0x20;
// Scan codes the standard services (00h/01h) do not know: F11, F12 and the
// extended combinations; they skip such keys.
constexpr std::uint8_t last_standard_scan = 0x84;
constexpr std::uint8_t main_enter_scan = 0x1C;
constexpr std::uint8_t main_slash_scan = 0x35;

// Invariants the services rely on: row and column stay inside the current mode's page, and
// key_head is the oldest key with key_count words following it, wrapping round the array. last_day
// means nothing until day_known is set.
struct machine_state {
    pc_setup setup;
    std::array<cell, colour_memory_cells> colour_ram{};
    std::array<cell, mono_memory_cells> mono_ram{};
    std::array<std::uint8_t, 256> bios_data{};
    video_mode mode = video_mode::colour_text;
    int columns = screen_columns;
    int row = 0, column = 0;
    int cursor_start = 6, cursor_end = 7;
    std::array<std::uint16_t, keyboard_buffer_words> keys{};
    std::size_t key_head = 0, key_count = 0;
    std::uint64_t last_day = 0;
    bool day_known = false;
    bool tone_sounding = false;
};

machine_state& state() {
    static machine_state m;
    return m;
}

// Every service brings the back end (and so the power-on state) up first.
machine_state& machine() {
    pc_backend_instance();
    return state();
}

// Every mode but the monochrome one maps to the colour segment, graphics modes included.
std::uint16_t segment_of_mode(video_mode mode) {
    return mode == video_mode::monochrome_text ? mono_segment : colour_segment;
}

std::span<cell> active_memory(machine_state& m) {
    return video_memory(segment_of_mode(m.mode));
}

// The row stride is the current column count, so row 2, column 5 is cell 165 with 80 columns but
// cell 85 with 40.
std::size_t cell_index(const machine_state& m, int row0, int column0) {
    return static_cast<std::size_t>(row0) * static_cast<std::size_t>(m.columns) +
           static_cast<std::size_t>(column0);
}

// A cell outside the active memory is dropped silently, which also covers an adapter that is
// absent and so has an empty span. With keep_attr the attr argument is ignored.
void put_cell(machine_state& m, int row0, int column0, std::uint8_t c, std::uint8_t attr,
              bool keep_attr) {
    auto mem = active_memory(m);
    const std::size_t at = cell_index(m, row0, column0);
    if (at >= mem.size()) return;
    mem[at].character = c;
    if (!keep_attr) mem[at].attribute = attr;
}

// A video memory answers when a byte written with 55h and AAh reads back
// the same; its old value is put back.
bool memory_answers(std::uint16_t segment, std::uint16_t offset) {
    const std::uint8_t old = memory_read(segment, offset);
    for (std::uint8_t probe : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
        memory_write(segment, offset, probe);
        if (memory_read(segment, offset) != probe) return false;
    }
    memory_write(segment, offset, old);
    return true;
}

// Moves the rectangle by `lines` rows and blanks the rows set free with `attr`. Edges are clamped
// to the screen first, and a rectangle that is then inside out does nothing. Scrolling rows 5 to
// 10 down by 2 copies rows 8 to 5 onto 10 to 7, then blanks 5 and 6.
void scroll_rect(machine_state& m, bool up, int lines, std::uint8_t attr, int top, int left,
                 int bottom, int right) {
    auto mem = active_memory(m);
    if (mem.empty()) return;
    top = std::clamp(top, 0, screen_rows - 1);
    bottom = std::clamp(bottom, 0, screen_rows - 1);
    left = std::clamp(left, 0, m.columns - 1);
    right = std::clamp(right, 0, m.columns - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    // Zero, negative or too many lines become the full height; neither copy loop then runs and the
    // whole rectangle is blanked.
    if (lines <= 0 || lines > height) lines = height;
    auto copy_row = [&](int from, int to) {
        for (int c = left; c <= right; ++c) mem[cell_index(m, to, c)] = mem[cell_index(m, from, c)];
    };
    // Source and target rows overlap, so the copy starts at the edge the text moves towards; the
    // other order would overwrite rows before they were read.
    if (up) {
        for (int r = top; r + lines <= bottom; ++r) copy_row(r + lines, r);
    } else {
        for (int r = bottom; r - lines >= top; --r) copy_row(r - lines, r);
    }
    const int blank_from = up ? bottom - lines + 1 : top;
    for (int r = blank_from; r < blank_from + lines; ++r) {
        for (int c = left; c <= right; ++c) put_cell(m, r, c, ' ', attr, false);
    }
}

// Gives the oldest key word the service may see, taking it out only when `remove` is set. Bit 10h
// of the service number selects the extended services, which get words unchanged if the BIOS
// offers them. Words are translated in the local copy, so a peeked key stays in the ring as typed
// and an extended read can still get the original.
std::optional<std::uint16_t> take_key(machine_state& m, std::uint8_t service, bool remove) {
    const bool extended = m.setup.extended_keyboard && (service & 0x10) != 0;
    while (m.key_count > 0) {
        std::uint16_t word = m.keys[m.key_head];
        auto scan = static_cast<std::uint8_t>(word >> 8);
        if (!extended) {
            // The grey Enter and slash of the keypad (scan code E0h) come as
            // the main keyboard's Enter and slash.
            if (scan == grey_key_char) {
                const auto ch = static_cast<std::uint8_t>(word);
                // The word's character tells the two keys apart: E00Dh becomes 1C0Dh, E02Fh
                // becomes 352Fh.
                scan = ch == '\r' || ch == '\n' ? main_enter_scan : main_slash_scan;
                word = static_cast<std::uint16_t>(scan << 8 | ch);
            }
            // Such a key is discarded even on a peek, as it would otherwise block the keys behind
            // it for a program using the standard services.
            if (scan > last_standard_scan) {
                m.key_head = (m.key_head + 1) % keyboard_buffer_words;
                --m.key_count;
                continue;
            }
            // The standard services hand grey keys over as plain cursor keys.
            if ((word & 0xFF) == grey_key_char && scan != 0) word &= 0xFF00;
        }
        if (remove) {
            m.key_head = (m.key_head + 1) % keyboard_buffer_words;
            --m.key_count;
        }
        return word;
    }
    return std::nullopt;
}

}  // namespace

// Replaces the whole state, so screen contents, waiting keys, the sounding flag and the remembered
// day are all forgotten. It works on state() because it creates the power-on state that machine()
// expects to find after starting the back end.
void reset_pc(const pc_setup& setup) {
    machine_state& m = state();
    m = machine_state{};
    m.setup = setup;
    m.mode = setup.mono ? video_mode::monochrome_text : video_mode::colour_text;
    m.bios_data[bios_equipment] = setup.mono ? equipment_mono : equipment_colour;
    m.cursor_start = setup.mono ? 11 : 6;
    m.cursor_end = setup.mono ? 12 : 7;
}

// The length is that of a full-width page whatever the current column count, cut to the memory
// that exists.
std::span<const cell> shown_cells() {
    auto mem = active_memory(state());
    return mem.first(std::min<std::size_t>(mem.size(), screen_rows * screen_columns));
}

bool mono_adapter() {
    return state().setup.mono;
}

// Two shapes hide the cursor: bit 20h set in the start line, or a start below the end line once
// both are cut to five bits, such as start 7 with end 6.
bool cursor_hidden() {
    const machine_state& m = state();
    return (m.cursor_start & 0x20) != 0 || (m.cursor_start & 0x1F) > (m.cursor_end & 0x1F);
}

video_mode_info bios_get_mode() {
    const machine_state& m = machine();
    return {m.mode, m.columns};
}

void bios_set_mode(video_mode mode) {
    machine_state& m = machine();
    const std::uint16_t seg = segment_of_mode(mode);
    if (video_memory(seg).empty()) return;  // no such adapter: nothing happens
    const bool mono = mode == video_mode::monochrome_text;
    // Mode and columns must be set before the final scroll_rect, which finds the memory to blank
    // and its row length through them. Sending the cursor home also keeps it valid when 80 columns
    // shrink to 40.
    m.mode = mode;
    m.columns = (mode == video_mode::grey_text_40 || mode == video_mode::colour_text_40)
                    ? 40
                    : screen_columns;
    m.row = m.column = 0;
    m.cursor_start = mono ? 11 : 6;
    m.cursor_end = mono ? 12 : 7;
    scroll_rect(m, true, 0, 0x07, 0, 0, screen_rows - 1, m.columns - 1);
}

// Clamping here is what lets the character services use the cursor position without checking it
// again.
void bios_set_cursor(int row0, int column0) {
    machine_state& m = machine();
    m.row = std::clamp(row0, 0, screen_rows - 1);
    m.column = std::clamp(column0, 0, m.columns - 1);
}

cursor_info bios_get_cursor() {
    const machine_state& m = machine();
    return {m.row, m.column, m.cursor_start, m.cursor_end};
}

void bios_set_cursor_shape(int start, int end) {
    machine_state& m = machine();
    m.cursor_start = start & 0xFF;
    m.cursor_end = end & 0xFF;
}

void bios_scroll(bool up, int lines, std::uint8_t attribute, int top0, int left0, int bottom0,
                 int right0) {
    scroll_rect(machine(), up, lines, attribute, top0, left0, bottom0, right0);
}

// Character 41h with attribute 07h reads as 0741h.
std::uint16_t bios_read_cell() {
    machine_state& m = machine();
    auto mem = active_memory(m);
    const std::size_t at = cell_index(m, m.row, m.column);
    if (at >= mem.size()) return 0;
    return static_cast<std::uint16_t>(mem[at].character | (mem[at].attribute << 8));
}

void bios_write_char_attr(std::uint8_t c, std::uint8_t attr) {
    machine_state& m = machine();
    put_cell(m, m.row, m.column, c, attr, false);
}

void bios_write_char(std::uint8_t c) {
    machine_state& m = machine();
    put_cell(m, m.row, m.column, c, 0, true);
}

// Writes at the cursor and moves it, keeping the attribute already in the cell. Bell changes
// nothing on the screen, backspace stops at column 0 without erasing, and line feed keeps the
// column. A character in the last column wraps to the next row at once.
void bios_teletype(std::uint8_t c) {
    machine_state& m = machine();
    switch (c) {
        case 7:
            return;
        case 8:
            if (m.column > 0) --m.column;
            return;
        case 13:
            m.column = 0;
            return;
        case 10:
            break;
        default:
            put_cell(m, m.row, m.column, c, 0, true);
            if (++m.column < m.columns) return;
            m.column = 0;
            break;
    }
    if (++m.row < screen_rows) return;
    // The row goes back on the screen before bios_read_cell runs, since that reads at the cursor.
    m.row = screen_rows - 1;
    // The new line takes the attribute of the cell the cursor ends on.
    const std::uint8_t attr = static_cast<std::uint8_t>(bios_read_cell() >> 8);
    scroll_rect(m, true, 1, attr, 0, 0, screen_rows - 1, m.columns - 1);
}

// `modes` is left untouched when the answer is false.
bool bios_functionality(std::array<std::uint8_t, 16>& modes) {
    const machine_state& m = machine();
    if (!m.setup.functionality) return false;
    std::copy(std::begin(m.setup.modes), std::end(m.setup.modes), modes.begin());
    return true;
}

bool bios_ega_present() {
    return machine().setup.ega;
}

// The BIOS table decides alone when there is one: mode 13 is bit 5 of byte 1. Without it, modes on
// the adapter now in use are granted outright, those on the other adapter need its memory to
// answer, 8 to 12 are refused, and 13 to 16 need an EGA.
bool adapter_has_mode(video_mode mode) {
    const int number = static_cast<int>(mode);
    std::array<std::uint8_t, 16> modes{};
    if (bios_functionality(modes)) {
        if (number / 8 >= static_cast<int>(modes.size())) return false;
        return ((modes[static_cast<std::size_t>(number / 8)] >> (number % 8)) & 1) != 0;
    }
    if (number > 16) return false;
    constexpr auto mono = video_mode::monochrome_text;
    if (mode <= mono) {
        if (bios_get_mode().mode == mono) {
            return mode == mono || memory_answers(colour_segment, 0x1FFE);
        }
        return mode != mono || memory_answers(mono_segment, 0x0FFE);
    }
    if (number <= 12) return false;
    return bios_ega_present();
}

void switch_video_mode(video_mode mode) {
    if (!adapter_has_mode(mode)) return;
    constexpr auto mono = video_mode::monochrome_text;
    const video_mode current = bios_get_mode().mode;
    std::uint8_t equipment = bios_data(bios_equipment);
    if (current == mono && mode != mono) {
        equipment = static_cast<std::uint8_t>(equipment & ~equipment_colour_bit);
    } else if (current != mono && mode == mono) {
        equipment |= equipment_video_bits;
    }
    set_bios_data(bios_equipment, equipment);
    bios_set_mode(mode);
}

// The span covers the adapter's entire memory, not just the visible page, and writes go straight
// into the machine state. Fetch it again after a mode change, which may select the other adapter.
text_page current_text_page() {
    machine_state& m = machine();
    return {active_memory(m), m.columns};
}

// Reads the state without starting the back end, so memory_read and memory_write call machine()
// themselves beforehand.
std::span<cell> video_memory(std::uint16_t segment) {
    machine_state& m = state();
    if (segment == colour_segment && (!m.setup.mono || m.setup.second_adapter)) return m.colour_ram;
    if (segment == mono_segment && (m.setup.mono || m.setup.second_adapter)) return m.mono_ram;
    return {};
}

// Byte `offset` of the memory: the character of cell offset / 2 when even,
// its attribute when odd.
std::uint8_t memory_read(std::uint16_t segment, std::uint16_t offset) {
    machine();
    auto mem = video_memory(segment);
    const std::size_t at = offset / 2u;
    if (at >= mem.size()) return open_bus;
    return offset % 2 == 0 ? mem[at].character : mem[at].attribute;
}

void memory_write(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    machine();
    auto mem = video_memory(segment);
    const std::size_t at = offset / 2u;
    if (at >= mem.size()) return;
    (offset % 2 == 0 ? mem[at].character : mem[at].attribute) = value;
}

std::uint8_t bios_data(std::uint16_t offset) {
    // The mask keeps the index inside the 256 bytes, so offset 110h reaches the same byte as 10h.
    return machine().bios_data[offset & 0xFF];
}

void set_bios_data(std::uint16_t offset, std::uint8_t value) {
    machine().bios_data[offset & 0xFF] = value;
}

// 440 Hz gives divisor 2711. Frequency 0 is ignored and leaves a sounding tone on; a frequency
// above the clock divides to 0 and is passed as 10000h. An old tone is ended first, so the back
// end sees tone_on and tone_off in turn.
void speaker_on(std::uint32_t frequency) {
    machine_state& m = machine();
    if (frequency == 0) return;
    const std::uint32_t divisor = timer_clock / frequency;
    if (m.tone_sounding) pc_backend_instance().tone_off();
    m.tone_sounding = true;
    pc_backend_instance().tone_on(divisor != 0 ? divisor : 0x10000);
}

void speaker_off() {
    machine_state& m = machine();
    if (!m.tone_sounding) return;
    m.tone_sounding = false;
    pc_backend_instance().tone_off();
}

// Waits at most once, so nullopt can also mean that the time ran out, and the caller has to ask
// again. Keys already in the ring are handed out before the end of input is considered, so the
// last keys of a script are not lost.
std::optional<std::uint16_t> bios_key_read(std::uint8_t service) {
    machine_state& m = machine();
    pc_backend& backend = pc_backend_instance();
    backend.take_input();
    if (auto word = take_key(m, service, true)) return word;
    if (backend.input_ended()) return std::nullopt;
    constexpr std::uint32_t key_wait_ticks = 18;  // about a second; signals wake it sooner
    backend.idle(key_wait_ticks);
    backend.take_input();
    return take_key(m, service, true);
}

std::optional<std::uint16_t> bios_key_peek(std::uint8_t service) {
    machine_state& m = machine();
    pc_backend_instance().take_input();
    return take_key(m, service, false);
}

// The new word goes behind the last one, wrapping round: with head 14 and 3 keys waiting it lands
// in slot 1. A full ring refuses the word and keeps the older keys.
bool keyboard_type(std::uint16_t word) {
    machine_state& m = machine();
    if (m.key_count == keyboard_buffer_words) return false;
    m.keys[(m.key_head + m.key_count) % keyboard_buffer_words] = word;
    ++m.key_count;
    return true;
}

bool bios_key_store(std::uint16_t word) {
    return machine().setup.extended_keyboard && keyboard_type(word);
}

bool keyboard_input_ended() {
    machine_state& m = machine();
    // Keys still in the ring count as input, so this stays false until they have been read.
    return m.key_count == 0 && pc_backend_instance().input_ended();
}

tick_reading bios_read_ticks() {
    machine_state& m = machine();
    pc_backend& backend = pc_backend_instance();
    // A program that reads the clock while it works (a progress box shown
    // before a long copy) gets its screen shown as well.
    backend.show_screen();
    const std::uint64_t now = backend.clock_ticks();
    const std::uint64_t day = now / bios_ticks_per_day;
    // With 1,573,040 ticks a day, a clock of 1,573,050 is day 1, tick 10, and sets the flag if the
    // last reading was on day 0. The first reading has no day to compare with and so sets nothing.
    if (m.day_known && day != m.last_day) m.bios_data[bios_midnight_flag] = 1;
    m.day_known = true;
    m.last_day = day;
    const bool midnight = m.bios_data[bios_midnight_flag] != 0;
    m.bios_data[bios_midnight_flag] = 0;
    return {static_cast<std::uint32_t>(now % bios_ticks_per_day), midnight};
}

// Clears the midnight flag as a side effect, so a later bios_read_ticks no longer reports that
// midnight. The date itself comes from the host's local time and does not depend on the flag.
dos_date dos_get_date() {
    machine().bios_data[bios_midnight_flag] = 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// bios_read_ticks has cleared the flag by the time its caller learns of midnight, so it is raised
// again for dos_get_date to consume; the date returned is not needed.
void dos_take_midnight() {
    set_bios_data(bios_midnight_flag, 1);
    dos_get_date();
}

void bios_idle(std::uint32_t ticks) {
    machine();
    pc_backend_instance().idle(ticks);
}

void present_screen() {
    machine();
    pc_backend_instance().present_screen();
}

void pc_console_write(std::string_view text) {
    machine();
    pc_backend_instance().console_write(text);
}

}  // namespace host
