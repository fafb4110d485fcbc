// A host file's bytes written beside its final name and put in place whole, in one step,
// or not at all: until then the name stays as it was (the old file, or nothing), and a
// run killed meanwhile leaves it so. The emulated DOS replaces a file this way, voltool
// writes an export, and the store makes a new image.
//
// Where the file system can make a file without a name (O_TMPFILE), the staged file has
// none until it is put in place, and a killed run leaves nothing behind. Elsewhere it has
// a hidden name (".NAME.staged-PID-XXXXXXXX", PID its program's), locked while that
// program writes it: what a killed run left under such a name is removed by the next
// sweep of its directory (the next file staged there), which never touches one whose
// program still runs.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "common/unique_fd.h"

namespace common {

class StagedFile {
  public:
    // Whether a staged file may be made without a name: where the file system allows
    // (the default), or never, as where it does not (tests see both ways work).
    enum class Naming { UnnamedWhereSupported, NamedOnly };
    static void setNaming(Naming naming);

    // A staged file for `name` in `directory` (a directory opened for reading), its
    // descriptor given in `fd`; put in place it has the permissions `mode`, and the owner
    // `like` has when one is given (a file it replaces). Stale staged files of the
    // directory are swept first. Nothing, with errno set, when no file can be made there.
    static std::optional<StagedFile> begin(UniqueFd directory, std::string name, mode_t mode,
                                           UniqueFd& fd, const struct stat* like = nullptr);

    // Puts what was written to `fd` in place of the file of its name: permissions, sync,
    // a name beside it, the rename, the directory's sync. 0, or the errno of the step that
    // failed; the file is then as it was, unless only the directory's sync failed.
    int putInPlace(int fd);
    // Gives what was written to `fd` its name, which must not be taken: EEXIST, and
    // nothing replaced, when another program took it meanwhile. `sync`: the bytes and the
    // name reach the disk first. 0, or the errno of the step that failed (nothing is then
    // under the name, unless only the directory's sync failed).
    int putNew(int fd, bool sync);
    // Gives the staged file up: the name stays as it was.
    void drop();

    // The hidden name of the staged file, empty while it has none.
    const std::string& stagedName() const { return stagedName_; }

  private:
    StagedFile(UniqueFd directory, std::string name, mode_t mode, const struct stat* like)
        : directory_(std::move(directory)), name_(std::move(name)), mode_(mode) {
        if (like) owner_ = Owner{like->st_uid, like->st_gid};
    }
    // Links the unnamed file `fd` under `name`; 0 or the errno.
    int link(int fd, const std::string& name);
    // The permissions, and the owner where one is kept.
    int setMode(int fd);

    struct Owner {
        uid_t user;
        gid_t group;
    };
    UniqueFd directory_;
    std::string name_;
    std::string stagedName_;
    mode_t mode_;
    std::optional<Owner> owner_;
};

// A name that a staged file has.
bool isStagedName(const std::string& hostName);

// Removes every staged file of `directory` whose program has ended without putting it
// in place or giving it up: what a killed run left behind.
void sweepStagedFiles(int directory);

}  // namespace common
