// The filter reader over any item file: every stored name filters.
#include <cstdlib>

#include "apup/data/item_filter.h"
#include "fuzz_network.h"

using namespace apup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("ZEPITEMS.ITM", data, size);
    filter_list names;
    if (read_filter("SYS:\\ZEPITEMS.ITM", names) != 0) std::abort();
    if (names.size() > filter_capacity) std::abort();
    for (const std::string& name : names) {
        if (may_copy(name, "MATH1", names)) std::abort();
    }
    return 0;
}
