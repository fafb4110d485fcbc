// An open host file as DOS sees it. A file that the host will not let us open for
// writing because it is a running executable (ETXTBSY) is written through a copy in
// the same directory, which replaces the original in one rename when the handle is
// closed; until then the original stays whole, and a copy never written is dropped.
#pragma once

#include <optional>
#include <string>

#include "common/unique_fd.h"
#include "pc/drive.h"

namespace pc {

class HostFile final : public OpenFile {
  public:
    HostFile(common::UniqueFd fd, bool canRead, bool canWrite);
    ~HostFile() override;

    // A writable copy of `name` in directory `directory` (the whole file, or nothing
    // when `truncate`), that replaces it on close. Null with `error` set on failure.
    static std::unique_ptr<HostFile> shadowOf(int directory, const std::string& name, bool canRead,
                                              bool truncate, DosError& error);

    DosResult<uint32_t> read(std::span<uint8_t> into) override;
    DosResult<uint32_t> write(std::span<const uint8_t> from) override;
    DosResult<uint32_t> seek(int32_t offset, uint8_t whence) override;
    DosResult<uint32_t> timestamp() override;
    DosError setTimestamp(uint16_t time, uint16_t date) override;
    DosError truncate() override;
    DosError close() override;

  private:
    struct Shadow {
        common::UniqueFd directory;
        std::string temporaryName, finalName;
    };
    common::UniqueFd fd_;
    bool canRead_, canWrite_;
    bool written_ = false;
    std::optional<Shadow> shadow_;
};

// The DOS error for a failed host call's errno.
DosError dosErrorOfErrno(int error, DosError missing = DosError::FileNotFound);

}  // namespace pc
