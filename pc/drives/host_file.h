// An open host file as DOS sees it. A file that replaces an existing one is written as a
// staged file (common/staged_file.h) that takes the original's place when the handle is
// closed: so is a DOS create over an existing file, and a running executable, which the
// host will not let us open for writing (ETXTBSY), opened for writing. Until the close
// the original stays whole; after a write that failed, it stays for good.
#pragma once

#include <optional>
#include <string>

#include "common/staged_file.h"
#include "common/unique_fd.h"
#include "pc/drive.h"

namespace pc {

class HostFile final : public OpenFile {
  public:
    HostFile(common::UniqueFd fd, bool canRead, bool canWrite);
    ~HostFile() override;

    // What replaces the regular file `name` in `directory` (opened for reading) at
    // close: a new, empty file (a create), or, with `copy`, a copy of the file's bytes,
    // which replaces it only once something was written. Null with `error` on failure.
    static std::unique_ptr<HostFile> replacing(common::UniqueFd directory, const std::string& name,
                                               bool canRead, bool copy, DosError& error);

    DosResult<uint32_t> read(std::span<uint8_t> into) override;
    DosResult<uint32_t> write(std::span<const uint8_t> from) override;
    DosResult<uint32_t> seek(int32_t offset, uint8_t whence) override;
    DosResult<uint32_t> timestamp() override;
    DosError setTimestamp(uint16_t time, uint16_t date) override;
    DosError truncate() override;
    DosError close() override;

  private:
    common::UniqueFd fd_;
    bool canRead_, canWrite_;
    bool written_ = false;
    std::optional<common::StagedFile> staged_;
    bool replacesOnlyIfWritten_ = false;  // a copy: unwritten, the original is left as it is
    // The first write that failed: the close then leaves the original whole.
    DosError failure_ = DosError::None;
};

// The DOS error for a failed host call's errno.
DosError dosErrorOfErrno(int error, DosError missing = DosError::FileNotFound);

}  // namespace pc
