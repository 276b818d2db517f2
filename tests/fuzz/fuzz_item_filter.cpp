// The filter reader over any item file: every stored name filters.
#include <cstdlib>

#include "apup/data/item_filter.h"
#include "fuzz_network.h"

using namespace apup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("ZEPITEMS.ITM", data, size);
    char* names[filter_capacity];
    int count = 0;
    if (read_filter("SYS:\\ZEPITEMS.ITM", names, count) != 0) std::abort();
    if (count < 0 || count > static_cast<int>(filter_capacity)) std::abort();
    for (int i = 0; i < count; ++i) {
        if (may_copy(names[i], "MATH1", names, count)) std::abort();
    }
    free_filter(names, count);
    return 0;
}
