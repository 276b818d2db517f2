#include "apup/update/folder_transaction.h"

namespace apup {

host::dos_error folder_transaction::begin(std::string_view directory, host::recovery& earlier) {
    if (const host::dos_error err = folder_.open(directory); err != host::dos_ok) return err;
    // A recovery that stops is left for the next start: an undo now could
    // take back a commit it was finishing.
    if (const host::dos_error err = folder_.recover(earlier); err != host::dos_ok) return err;
    const host::dos_error err = folder_.begin();
    // An update folder that is there already belongs to an update under way.
    open_ = err != host::dos_file_exists;
    return err;
}

host::dos_error folder_transaction::commit() {
    const host::dos_error err = folder_.commit();
    if (err == host::dos_ok) open_ = false;
    return err;
}

// An undo or a finish that cannot be completed leaves the journal, and the
// next start of the utility completes it.
void folder_transaction::settle(bool program_ending) {
    if (!open_) return;
    if (!folder_.committed()) {
        open_ = false;
        static_cast<void>(folder_.undo());
    } else if (program_ending) {
        open_ = false;
        host::recovery done = host::recovery::nothing;
        static_cast<void>(folder_.recover(done));
    }
}

}  // namespace apup
