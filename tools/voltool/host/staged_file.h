// A host file that voltool makes (an export's image), written as a staged file beside its
// final name (common/staged_file.h) and given that name only when whole: an export cut off
// by an error, a signal or a kill leaves nothing under the final name, and nothing beside
// it where the file system makes files without a name (elsewhere a hidden staged file,
// which an interrupt removes and the next staged file of its directory sweeps after a kill).
#pragma once

#include <optional>
#include <string>

#include "common/staged_file.h"
#include "common/unique_fd.h"

namespace voltool {

class StagedFile {
  public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();  // gives the staged file up unless committed

    // Refuses a final name that exists (a host file is never overwritten); false with
    // `why` when the staged file cannot be made.
    bool open(const std::string& finalPath, std::string& why);
    int fd() const { return fd_.get(); }
    // Empties the file, to be written again from its start.
    bool rewind(std::string& why);
    // Gives the file the final name, unless something has taken that name meanwhile. It
    // is not synced: an export's image is no record of the volume's (sync(1) syncs it).
    bool commit(std::string& why);
    bool exists() const { return exists_; }  // open refused because the final name exists

  private:
    std::string final_;
    common::UniqueFd fd_;
    std::optional<common::StagedFile> staged_;
    bool exists_ = false;
};

}  // namespace voltool
