#pragma once
// One update of a program folder as an object: once begun it is undone
// unless committed, when the object goes (an Esc, a failure) and when the
// program ends under it (a terminating signal, a fatal message). A commit
// that began and stopped is finished when the program ends, else by the
// next start.

#include <string_view>

#include "host/update/update_folder.h"
#include "sys/exit_guard.h"

namespace apup {

class folder_transaction {
  public:
    folder_transaction() = default;
    folder_transaction(const folder_transaction&) = delete;
    folder_transaction& operator=(const folder_transaction&) = delete;
    ~folder_transaction() { settle(false); }

    // Opens the program folder `directory`, settles what an earlier run left
    // there (`earlier` tells what) and begins the update.
    [[nodiscard]] host::dos_error begin(std::string_view directory, host::recovery& earlier);
    [[nodiscard]] host::update_folder& folder() { return folder_; }
    // Commits; after a failure `committed()` tells whether it had begun.
    [[nodiscard]] host::dos_error commit();
    [[nodiscard]] bool committed() const { return folder_.committed(); }

  private:
    void settle(bool program_ending);

    host::update_folder folder_;
    bool open_ = false;  // begun and neither undone nor finished
    // Last, so that it goes first: the destructor's settling is the one left.
    sys::exit_guard at_exit_{[this] { settle(true); }};
};

}  // namespace apup
