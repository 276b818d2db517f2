// The terminal key decoder over any input, read the way the terminal reads
// it: every decode takes at least one byte and no more than are there,
// waits only while more may follow, and a key decoded from the bytes that
// have arrived so far is the key the whole input gives.
#include <cstdlib>
#include <string_view>

#include "host/pc/terminal_keys.h"

namespace {

bool same(const host::decoded_key& a, const host::decoded_key& b) {
    return a.used == b.used && a.word == b.word && a.known == b.known &&
           a.ctrl_break == b.ctrl_break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool utf8 = data[0] & 1;
    // Where the input is cut into the bursts that arrive one by one.
    const std::size_t burst = data[0] >> 1;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!input.empty()) {
        const host::decoded_key last = host::decode_key(input, false, utf8);
        if (last.used == 0 || last.used > input.size()) std::abort();
        if (last.ctrl_break && (!last.known || last.word != 0)) std::abort();
        const host::decoded_key whole = host::decode_key(input, true, utf8);
        if (whole.used > input.size()) std::abort();
        if (whole.used > 0 && !same(whole, last)) std::abort();
        if (burst > 0 && burst < input.size()) {
            const host::decoded_key early = host::decode_key(input.substr(0, burst), true, utf8);
            if (early.used > burst) std::abort();
            if (early.used > 0 && whole.used > 0 && !same(early, whole)) std::abort();
        }
        input.remove_prefix(last.used);
    }
    return 0;
}
