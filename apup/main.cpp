// zepapup: the administrator's utility that replaces an installed program's
// files on the server with those of a new release.
//
//   zepapup CATALOGUE-DIR ITEM-DIR HELP-DIR [SPECIAL-FILE]

#include <cstdlib>
#include <string_view>
#include <vector>

#include "apup/screens/main_flow.h"
#include "apup/screens/texts.h"
#include "sys/access_check.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace {

int zepapup_main(int argc, char** argv, char** /*envp*/) {
    ui::screen screen;
    screen.start();
    std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const char* directory_file = std::getenv(apup::directory_file_variable);
    return apup::run_update_utility(screen, arguments, directory_file ? directory_file : "");
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    ui::register_screen_steps();
    // Registered last, so it runs first: its line goes out before the screen.
    sys::register_startup_step(sys::apply_configuration_trust);
    sys::run_program({apup::text::program_title}, zepapup_main, argc, argv, envp);
}
