// The new bytes of a host file, written beside it and put in its place in one rename, so
// that the file is replaced whole or not at all: until then it stays as it was, and a run
// killed meanwhile leaves it so.
//
// Where the file system can make a file without a name (O_TMPFILE), the staged file has
// none until it is put in place, and a killed run leaves nothing behind. Elsewhere it has
// a hidden name (".NAME.staged-PID-XXXXXXXX", PID its program's), locked while that
// program writes it: what a killed run left under such a name is removed by the next
// sweep of its directory, which never touches one whose program still runs.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "common/unique_fd.h"

namespace pc {

class StagedReplacement {
  public:
    // Whether a staged file may be made without a name: where the file system allows
    // (the default), or never, as where it does not (tests see both ways work).
    enum class Naming { UnnamedWhereSupported, NamedOnly };
    static void setNaming(Naming naming);

    // A staged file for `name` in `directory` (a directory opened for reading), its
    // descriptor given in `fd`; it takes the permissions and owner of `like` when it is
    // put in place. Stale staged files of the directory are swept first. Nothing, with
    // errno set, when no file can be made there.
    static std::optional<StagedReplacement> begin(common::UniqueFd directory, std::string name,
                                                  const struct stat& like, common::UniqueFd& fd);

    // Puts what was written to `fd` in place of the file: permissions, sync, a name
    // beside it, the rename, the directory's sync. 0, or the errno of the step that
    // failed; the file is then as it was, unless only the directory's sync failed.
    int putInPlace(int fd);
    // Gives the staged file up: the file stays as it was.
    void drop();

    // The hidden name of the staged file, empty while it has none.
    const std::string& stagedName() const { return stagedName_; }

  private:
    StagedReplacement(common::UniqueFd directory, std::string name, const struct stat& like)
        : directory_(std::move(directory)),
          name_(std::move(name)),
          mode_(like.st_mode & 07777),
          owner_(like.st_uid),
          group_(like.st_gid) {}
    // Links the unnamed file `fd` under a hidden name.
    int giveName(int fd);

    common::UniqueFd directory_;
    std::string name_;
    std::string stagedName_;
    mode_t mode_;
    uid_t owner_;
    gid_t group_;
};

// A name that a staged file of this kind has.
bool isStagedName(const std::string& hostName);

// Removes every staged file of `directory` whose program has ended without putting it
// in place or giving it up: what a killed run left behind.
void sweepStagedFiles(int directory);

}  // namespace pc
