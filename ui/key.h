#pragma once
// One key press as the programs see it, from the keyboard read to the key
// that ended a list or form, and sets of keys as constant values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace ui {

// A key code: a character key gives its character (1-255); a key without a
// character gives its scan code x 256. `none` is no key (nothing waiting, or
// a wait that ran out).
enum class key : std::uint16_t {
    none = 0,
    backspace = 8,
    tab = 9,
    enter = 13,
    esc = 27,
    shift_tab = 0x0F00,
    f1 = 0x3B00,
    f2 = 0x3C00,
    f3 = 0x3D00,
    f4 = 0x3E00,
    f5 = 0x3F00,
    f6 = 0x4000,
    f7 = 0x4100,
    f8 = 0x4200,
    f9 = 0x4300,
    f10 = 0x4400,
    home = 0x4700,
    up = 0x4800,
    page_up = 0x4900,
    left = 0x4B00,
    right = 0x4D00,
    end = 0x4F00,
    down = 0x5000,
    page_down = 0x5100,
    ins = 0x5200,
    del = 0x5300,
    ctrl_end = 0x7500,
    ctrl_home = 0x7700,
};

constexpr std::uint16_t code_of(key k) {
    return static_cast<std::uint16_t>(k);
}
constexpr key character_key(unsigned char c) {
    return static_cast<key>(c);
}
constexpr key scan_key(std::uint8_t scan_code) {
    return static_cast<key>(scan_code << 8);
}
// Below 256 the code is a character; from 256 on, the high byte is a scan
// code.
constexpr bool is_character(key k) {
    return code_of(k) != 0 && code_of(k) < 0x100;
}
constexpr std::uint8_t character_of(key k) {
    return static_cast<std::uint8_t>(code_of(k) & 0xFF);
}
constexpr std::uint8_t scan_of(key k) {
    return static_cast<std::uint8_t>(code_of(k) >> 8);
}
// A key's code is also the BIOS key word that reads as it: the character
// alone, or the scan code with no character.
static_assert(code_of(key::f10) == 0x4400 && scan_key(0x3B) == key::f1 && is_character(key::esc));
static_assert(!is_character(scan_key(0x01)) && !is_character(key::none));

// A small set of keys: the exit and refused keys of a list or form.
class key_set {
  public:
    static constexpr std::size_t capacity = 12;

    constexpr key_set() = default;
    constexpr key_set(std::initializer_list<key> keys) {
        for (const key k : keys) add(k);
    }
    constexpr void add(key k) {
        if (k != key::none && !contains(k) && count_ < capacity) keys_[count_++] = k;
    }
    [[nodiscard]] constexpr bool contains(key k) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (keys_[i] == k) return true;
        }
        return false;
    }
    [[nodiscard]] constexpr bool empty() const { return count_ == 0; }
    [[nodiscard]] constexpr const key* begin() const { return keys_.data(); }
    [[nodiscard]] constexpr const key* end() const { return keys_.data() + count_; }

  private:
    std::array<key, capacity> keys_{};
    std::size_t count_ = 0;
};

}  // namespace ui
