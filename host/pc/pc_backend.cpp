/*
 * Owns the one back end in a static slot, filled on first use or by install_pc_backend.
 */
#include "host/pc/pc_backend.h"

#include <unistd.h>

#include "host/pc/terminal.h"

namespace host {
namespace {

std::unique_ptr<pc_backend>& current() {
    static std::unique_ptr<pc_backend> backend;
    return backend;
}

}  // namespace

pc_backend& pc_backend_instance() {
    auto& backend = current();
    if (!backend) {
        if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
            backend = make_terminal_backend(stdout, stdin, nullptr);
        } else {
            backend = make_headless_backend();
        }
    }
    return *backend;
}

void install_pc_backend(std::unique_ptr<pc_backend> backend) {
    // The old back end gives up the terminal before it is replaced. Installing null empties the
    // slot, so the next pc_backend_instance call chooses afresh.
    if (current()) current()->release();
    current() = std::move(backend);
}

}  // namespace host
