// The configuration loader over any text: a fault is one line naming the
// file and a line of it; a configuration accepted holds only what the
// programs can use (volume names of two or more characters without a colon
// or separator and each once, drive letters A-Z with a target, a
// connection 1-255).
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "host/base/dos_text.h"
#include "host/config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source = "/etc/zep/zepnet.toml";
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::network_config cfg;
    std::string error;
    if (!host::parse_network_config(source, text, cfg, error)) {
        if (error.rfind(source + ":", 0) != 0) std::abort();
        if (error.find_first_of("\r\n") != std::string::npos) std::abort();
        const std::size_t line = std::strtoul(error.c_str() + source.size() + 1, nullptr, 10);
        if (line > static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1)
            std::abort();
        return 0;
    }
    if (cfg.source != source) std::abort();
    std::set<std::string> names;
    for (const host::volume_config& vol : cfg.volumes) {
        if (vol.name.size() < 2 || vol.name.find_first_of(":\\/ \t") != std::string::npos ||
            vol.name != host::dos_upper_case(vol.name) || vol.path.empty() ||
            !names.insert(vol.name).second)
            std::abort();
    }
    for (const auto& [letter, target] : cfg.drives) {
        if (letter < 'A' || letter > 'Z' || target.empty()) std::abort();
    }
    if (cfg.connection && (*cfg.connection < 1 || *cfg.connection > 255)) std::abort();
    if (cfg.supervisor != host::dos_upper_case(cfg.supervisor)) std::abort();
    return 0;
}
