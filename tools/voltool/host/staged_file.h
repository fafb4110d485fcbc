// A host file written under a temporary name beside its final one and given the final
// name only when whole: an export cut off by an error or a signal leaves nothing under
// the final name (a SIGKILL can leave the temporary file, never a partial final one).
#pragma once

#include <string>

namespace voltool {

class StagedFile {
  public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();  // removes the temporary file unless committed

    // Refuses a final name that exists (a host file is never overwritten); false with
    // `why` when the temporary file cannot be made.
    bool open(const std::string& finalPath, std::string& why);
    int fd() const { return fd_; }
    // Empties the file, to be written again from its start.
    bool rewind(std::string& why);
    // Syncs and closes the file and gives it the final name, unless something has taken
    // that name meanwhile.
    bool commit(std::string& why);
    bool exists() const { return exists_; }  // open refused because the final name exists

  private:
    std::string final_, temporary_;
    int fd_ = -1;
    bool exists_ = false;
};

}  // namespace voltool
