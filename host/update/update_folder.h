#pragma once
// The file services of one update of a program folder, made one
// transaction. Nothing a reader of the folder sees changes until the commit:
// files to be taken away stay where they are and are only listed in the
// journal, new files are written into a hidden folder of new files under the
// names they will have, and the journal says whether the update is to be
// undone (the default) or finished. Once the journal says "commit" the old
// files no new file replaces are removed and the new files renamed into
// place, each over the old file it replaces. The folder of new files lives
// in a hidden folder of the program folder, so every move is a rename on one
// volume. An undo drops the new files; a commit is repeated after a crash
// from the journal's list and the folder of new files until done. (A
// holding folder beside it, where an earlier release set old files aside,
// is emptied by the recovery of that release's updates.)

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/base/unique_fd.h"
#include "host/dos/dos_error.h"
#include "host/update/fault_seam.h"

namespace host {

struct find_area;
struct xattr_place;

// The hidden folder of an update in the program folder.
inline constexpr std::string_view update_work_folder = "ZEPUPD.$$$";

enum class recovery { nothing, finished, undone };

class update_folder {
  public:
    explicit update_folder(fault_seam seam = fault_seam::from_environment());

    // Opens the program folder `dos_directory` beneath its volume.
    [[nodiscard]] dos_error open(std::string_view dos_directory);
    // Finishes or undoes what an interrupted update left; `done` says which.
    [[nodiscard]] dos_error recover(recovery& done);
    // Starts an update: reads the folder's names once, so later names are
    // matched (A-Z case ignored) in memory, then makes the hidden folders and
    // a journal that says "undo", flushed before anything is moved. File
    // exists when one is under way.
    [[nodiscard]] dos_error begin();
    // Lists the file `name` in the journal, to be taken away at the commit;
    // from now on the update no longer counts it as the folder's. File not
    // found when the folder has none; access denied for a read-only file or a
    // folder, which stay.
    [[nodiscard]] dos_error hold(std::string_view name);
    // Copies the file a search (of a diskette) found last in under its name,
    // with its DOS date and time, the attributes of the file it replaces and
    // the shareable bit. `replaced` tells whether the folder, or this update,
    // had that file already. A read-only file there is refused with access
    // denied.
    [[nodiscard]] dos_error stage_copy(const find_area& source, bool& replaced);
    // A data file written whole as `name`, with the mode and attributes of
    // the file it replaces; access denied when that one is read only.
    [[nodiscard]] dos_error stage_text(std::string_view name, std::string_view text);
    // Flushes everything new in one pass, records the commit with the files
    // to take away, moves those aside and the new files into place and drops
    // the old ones. Once `committed()`, a failure leaves the journal for the
    // next recovery to finish.
    [[nodiscard]] dos_error commit();
    [[nodiscard]] bool committed() const { return committed_; }
    // Drops the new files and the journal, leaving the folder as it was.
    // Refused (access denied) once committed: only finishing is left then.
    [[nodiscard]] dos_error undo();

  private:
    [[nodiscard]] std::string final_name(std::string_view name) const;
    void read_names();
    [[nodiscard]] dos_error open_work(bool create);
    [[nodiscard]] dos_error finish();
    [[nodiscard]] dos_error drop_work();
    [[nodiscard]] dos_error flush(int fd);
    // Moves `name` back where no entry of that name may be (an undo).
    [[nodiscard]] dos_error move_back(int from_dir, const std::string& name, int to_dir);
    // Of `steps` moves or removals of the commit, how many come before the
    // one the test seam fails (all of them when it fails none).
    [[nodiscard]] std::size_t steps_before_fault(std::size_t steps);
    [[nodiscard]] dos_error write_journal(std::string_view state);
    [[nodiscard]] dos_error read_commit_list(std::string_view journal);
    void drop_cache(const std::string& name) const;
    // The entry `name` of the folder `dir` (the file `dir` itself when null),
    // on the update's volume, for the attribute services.
    [[nodiscard]] xattr_place place(int dir, const char* name = nullptr) const;
    [[nodiscard]] dos_error copy_bytes(int source, int target, std::uint64_t length);

    fault_seam seam_;
    unique_fd folder_;
    unique_fd work_;
    unique_fd held_;
    unique_fd new_;
    // Folded name -> the entry's name, of the folder's files and the new ones.
    std::unordered_map<std::string, std::string> by_folded_;
    std::unordered_set<std::string> in_folder_;
    std::unordered_map<std::string, std::uint8_t> staged_;  // name -> attributes
    std::vector<std::string> held_names_;  // the folder's files to take away, in order
    unique_fd journal_;                    // the "undo" journal, its list appended to
    // Filled by the commit (or the recovery of one): each old file that no
    // new file replaces, to remove.
    std::vector<std::string> to_remove_;
    bool on_smb_ = false;  // the program folder, and so the update's, is on an SMB mount
    bool committed_ = false;
};

}  // namespace host
