/*
 * Builds a throw-away network in a temporary folder and puts files into it for the fuzz targets.
 * The first call that needs the volume creates the folder, writes a configuration and loads it;
 * later calls reuse that volume. Files therefore stay from one input to the next until
 * overwritten, and the tree is removed at normal exit.
 */
#include "fuzz_network.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/config/config.h"

namespace fs = std::filesystem;

namespace {

std::string root;

void remove_network() {
    std::error_code ec;
    fs::remove_all(root, ec);
}

std::string make_network() {
    root = (fs::temp_directory_path() / "zepfuzz-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) std::abort();
    // Registered after root was constructed, so the handler runs before root is destroyed.
    std::atexit(remove_network);
    const std::string volume = root + "/sys";
    fs::create_directories(volume + "/LOGIN/AUTOLOG");
    const std::string config = root + "/zepnet.toml";
    // The unnamed stream closes at the end of this statement, so the configuration is complete on
    // disk before it is loaded.
    std::ofstream(config) << "[[volume]]\nname = \"SYS\"\npath = \"" << volume
                          << "\"\n\n[drives]\nF = 'SYS:\\'\n";
    setenv("ZEPNET", config.c_str(), 1);
    std::string error;
    if (!host::load_network_config(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return volume;
}

}  // namespace

const std::string& fuzz_volume() {
    static const std::string volume = make_network();
    return volume;
}

void put_fuzz_file(std::string_view relative, const std::uint8_t* data, std::size_t size) {
    const fs::path path = fs::path(fuzz_volume()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string fuzz_file_text(std::string_view relative) {
    std::ifstream in(fs::path(fuzz_volume()) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
