// The item file's filter reader over any bytes in memory: at most the
// table's capacity of names, and no name read may be copied.
#include <cstdlib>
#include <string>
#include <string_view>

#include "apup/data/item_filter.h"
#include "sys/line_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sys::line_file file;
    std::uint32_t remaining = 0;
    if (sys::open_line_bytes(bytes, file, remaining) != sys::data_ok) std::abort();
    apup::filter_list names;
    if (apup::read_filter_names(file, remaining, names) != sys::data_ok) std::abort();
    if (names.size() > apup::filter_capacity) std::abort();
    for (const std::string& name : names) {
        if (name.size() > sys::line_maximum || name.find_first_of("\r\n") != std::string::npos)
            std::abort();
        if (apup::may_copy(name, "MATH1", names)) std::abort();
    }
    if (apup::may_copy("MATH1.ITM", "MATH1", names) || apup::may_remove("math1.itm", "MATH1"))
        std::abort();
    return 0;
}
