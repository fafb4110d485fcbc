// A DOS drive backed by a host directory. Names are matched without regard to case
// (see host_names.h for which host names DOS can see); every host path is opened
// beneath the drive's root (beneath.h), so no DOS path leaves the directory. A name
// with a version suffix is not found here: only the optical drive has versions.
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include "common/unique_fd.h"
#include "pc/drive.h"

namespace pc {

class HostDrive final : public Drive {
  public:
    // The drive for `hostDirectory`; null with `error` set when it cannot be opened as
    // a directory.
    static std::unique_ptr<HostDrive> mount(const std::string& hostDirectory, std::string& error);

    DosResult<std::unique_ptr<OpenFile>> open(const DosPath& path, uint8_t mode) override;
    DosResult<std::unique_ptr<OpenFile>> create(const DosPath& path, uint16_t attributes) override;
    DosResult<uint16_t> attributes(const DosPath& path) override;
    DosResult<std::vector<DirEntry>> list(const DosPath& directory) override;
    bool isDirectory(const DosPath& path) override;
    std::optional<std::string> volumeLabel() override { return std::nullopt; }
    DosResult<FreeSpace> freeSpace() override;

  private:
    explicit HostDrive(common::UniqueFd root) : root_(std::move(root)) {}

    struct HostEntry {
        std::string hostName;
        struct stat status {};
    };
    using Scan = std::map<std::string, HostEntry>;  // by DOS name
    struct Lookup {
        std::string parent;              // host path of the directory, "" for the root
        std::optional<HostEntry> entry;  // the last component, when it is there
        std::string path() const {
            return parent.empty() ? entry->hostName : parent + "/" + entry->hostName;
        }
    };

    DosResult<Scan> scan(const std::string& hostDirectory);
    // Walks every component but the last, which it looks up in its directory.
    DosResult<Lookup> lookup(const DosPath& path);
    DosResult<std::unique_ptr<OpenFile>> openExisting(const Lookup& found, int flags, bool canRead,
                                                      bool canWrite);
    // The file of `found` replaced at close, whole (host_file.h): empty, or its copy.
    DosResult<std::unique_ptr<OpenFile>> replaceExisting(const Lookup& found, bool canRead,
                                                         bool copy);
    // The directory (opened for reading) and host name of the file `found` names itself:
    // past a symbolic link, its target's, which must be beneath the root too.
    DosResult<std::pair<common::UniqueFd, std::string>> whereItIs(const Lookup& found);

    common::UniqueFd root_;
};

}  // namespace pc
