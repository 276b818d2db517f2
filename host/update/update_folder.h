#pragma once
// The file services of one update of a program folder, made one
// transaction. Nothing a reader of the folder sees changes until the commit:
// files taken away are moved into a hidden holding folder, new files are
// written into a hidden folder of new files under the names they will have,
// and a journal says whether the update is to be undone (the default) or
// finished. Both folders live in one hidden folder of the program folder,
// so every move is a rename on one volume. The folders themselves are the
// journal's list: every held file goes back on an undo, every new file goes
// in on a commit, and either can be repeated after a crash until done.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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
    // Moves the file `name` into the holding folder. File not found when the
    // folder has none; access denied for a read-only file or a folder, which
    // stay where they are.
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
    // Flushes everything new in one pass, records the commit, moves the new
    // files into place and drops the held ones. Once `committed()`, a failure
    // leaves the journal for the next recovery to finish.
    [[nodiscard]] dos_error commit();
    [[nodiscard]] bool committed() const { return committed_; }
    // Puts the held files back and drops the new ones.
    [[nodiscard]] dos_error undo();

  private:
    [[nodiscard]] std::string final_name(std::string_view name) const;
    void read_names();
    [[nodiscard]] dos_error open_work(bool create);
    [[nodiscard]] dos_error finish();
    [[nodiscard]] dos_error drop_work();
    [[nodiscard]] dos_error flush(int fd);
    [[nodiscard]] dos_error move(int from_dir, const std::string& name, int to_dir, unsigned flags);
    [[nodiscard]] dos_error write_journal(std::string_view state);
    void drop_cache(const std::string& held_name) const;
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
    bool on_smb_ = false;  // the program folder, and so the update's, is on an SMB mount
    bool committed_ = false;
};

}  // namespace host
