#include "sys/logged_record.h"

#include <algorithm>

namespace sys {

namespace {

constexpr std::size_t session_offset = 10;
constexpr std::size_t flags_offset = 11;
constexpr std::size_t began_offset = 12;
constexpr unsigned char automatic_flag = 0x01;
constexpr unsigned char name_cut_flag = 0x02;
constexpr int highest_connection = 255;

}  // namespace

std::optional<std::uint32_t> logged_record_offset(int connection) {
    if (connection < 1 || connection > highest_connection) return std::nullopt;
    return static_cast<std::uint32_t>(connection - 1) * logged_record_size;
}

logged_bytes encode_logged_record(std::string_view login, int session, bool automatic,
                                  std::uint32_t began) {
    logged_bytes bytes{};
    const bool cut = login.size() > logged_name_width;
    const std::string_view name = login.substr(0, logged_name_width);
    std::fill(bytes.begin(), bytes.begin() + logged_name_width, ' ');
    std::copy(name.begin(), name.end(), bytes.begin());
    bytes[session_offset] = static_cast<char>(session >= 0 && session <= 2 ? session : 0);
    bytes[flags_offset] =
        static_cast<char>((automatic ? automatic_flag : 0) | (cut ? name_cut_flag : 0));
    for (std::size_t i = 0; i < 4; ++i)
        bytes[began_offset + i] = static_cast<char>((began >> (8 * i)) & 0xFF);
    return bytes;
}

std::optional<logged_record> decode_logged_record(std::span<const char, logged_record_size> bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; })) return std::nullopt;
    logged_record record;
    std::string_view name(bytes.data(), logged_name_width);
    const std::size_t last = name.find_last_not_of(' ');
    record.login =
        std::string(last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1));
    record.session = static_cast<unsigned char>(bytes[session_offset]);
    const auto flags = static_cast<unsigned char>(bytes[flags_offset]);
    record.automatic = (flags & automatic_flag) != 0;
    record.name_cut = (flags & name_cut_flag) != 0;
    for (std::size_t i = 0; i < 4; ++i)
        record.began |=
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[began_offset + i]))
            << (8 * i);
    return record;
}

}  // namespace sys
