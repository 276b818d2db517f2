#pragma once
// The update procedure's questions and reports on the screen.

#include <string>

#include "apup/screens/session.h"
#include "apup/update/update_dialog.h"

namespace apup {

class screen_dialog final : public update_dialog {
  public:
    screen_dialog(session& run, std::string help_file)
        : run_(run), help_file_(std::move(help_file)) {}

    void show_pass(update_pass pass, std::string_view program_title) override;
    prompt_answer ask_to_continue(update_prompt prompt, char drive, int diskette) override;
    bool enter_drive_path(std::string& path) override;
    bool more_diskettes() override;
    void show_error(update_error error, std::string_view name) override;
    void show_file(std::string_view name) override;
    void close_file_box() override;
    void pause() override;

  private:
    session& run_;
    std::string help_file_;
};

// The text of a prompt and of an error, as the screen shows them.
[[nodiscard]] std::string prompt_text(update_prompt prompt, char drive, int diskette);
[[nodiscard]] std::string error_text(update_error error, std::string_view name);

}  // namespace apup
