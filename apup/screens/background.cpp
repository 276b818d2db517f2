/*
 * Rebuilds the session's shared list window and pane from defaults and draws them without entries,
 * so nothing set by an earlier list carries over.
 */
#include "apup/screens/background.h"

namespace apup {

void draw_background(session& run, const char* title_1, const char* title_2, std::string pane_title,
                     const char* legend) {
    list_screen& main_list = run.main_list;
    // Stored in the session because the pane keeps only a pointer to the characters.
    main_list.pane_title = std::move(pane_title);
    ui::list_window& window = main_list.window;
    ui::list_pane& pane = main_list.pane;
    window = ui::list_window{};
    window.title_1 = title_1;
    window.title_2 = title_2;
    window.legend = legend;
    window.first_pane = &pane;
    pane = ui::list_pane{};
    ui::set_standard_legends(pane);
    pane.title = main_list.pane_title.c_str();
    ui::draw_list(run.screen, window);  // nothing is placed on the frame
}

}  // namespace apup
