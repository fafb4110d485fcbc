// A DOS drive as the emulated DOS sees it: host directories and the optical drive
// both answer this interface. Paths reach a drive already cleaned by DOS: absolute
// from the drive's root, upper case, one 8.3 name per component.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/memory.h"

namespace pc {

// DOS extended error codes.
enum class DosError : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    ArenaTrashed = 7,
    NotEnoughMemory = 8,
    InvalidBlock = 9,
    InvalidAccessCode = 12,
    InvalidData = 13,
    InvalidDrive = 15,
    NoMoreFiles = 18,
    WriteProtected = 19,
    DriveNotReady = 21,
    BadLength = 24,
    SeekError = 25,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    DiskFull = 39,  // reported by create/write paths that know the disk is full
};

struct DosPath {
    std::vector<std::string> components;  // "DIR", "FILE.TXT"; empty for the root
    std::string versionSuffix;            // "[3]" or "[.]" as typed, when the last name had one
};

struct DirEntry {
    std::string name;  // 8.3, upper case, with '.' only when there is an extension
    uint8_t attributes = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
};

struct FreeSpace {
    uint16_t sectorsPerCluster = 1;
    uint16_t availableClusters = 0;
    uint16_t bytesPerSector = 512;
    uint16_t totalClusters = 0;
};

// Free space in DOS's 16-bit terms: 512-byte sectors and the fewest sectors per cluster
// (at most 64, as DOS keeps them) that keep the cluster counts within 16 bits; larger
// disks show their first 2 GiB, so that a program multiplying the three words in 32
// bits gets a figure that is true as far as it goes.
FreeSpace freeSpaceFromBytes(uint64_t total, uint64_t available);

template <class T>
struct DosResult {
    T value{};
    DosError error = DosError::None;
    bool ok() const { return error == DosError::None; }
};

class OpenFile {
  public:
    virtual ~OpenFile() = default;
    virtual DosResult<uint32_t> read(std::span<uint8_t> into) = 0;
    // A short count (fewer bytes than asked, no error) tells the caller the disk is full.
    virtual DosResult<uint32_t> write(std::span<const uint8_t> from) = 0;
    // whence: 0 start, 1 current, 2 end. Returns the new position.
    virtual DosResult<uint32_t> seek(int32_t offset, uint8_t whence) = 0;
    virtual DosResult<uint32_t> timestamp() = 0;  // time in the low word, date in the high
    virtual DosError setTimestamp(uint16_t time, uint16_t date) = 0;
    // INT 21h AH=40h with CX=0: the file ends at the current position. The default
    // allows it only where nothing would change (a write-once file cannot shrink).
    virtual DosError truncate() {
        auto here = seek(0, 1);
        if (!here.ok()) return here.error;
        auto end = seek(0, 2);
        if (!end.ok()) return end.error;
        auto back = seek(static_cast<int32_t>(here.value), 0);
        if (!back.ok()) return back.error;
        return here.value == end.value ? DosError::None : DosError::AccessDenied;
    }
    virtual DosError close() = 0;
};

class Drive {
  public:
    virtual ~Drive() = default;
    // mode: the low bits of AL of INT 21h AH=3Dh (0 read, 1 write, 2 read/write).
    virtual DosResult<std::unique_ptr<OpenFile>> open(const DosPath& path, uint8_t mode) = 0;
    virtual DosResult<std::unique_ptr<OpenFile>> create(const DosPath& path,
                                                        uint16_t attributes) = 0;
    virtual DosResult<uint16_t> attributes(const DosPath& path) = 0;
    // Entries of a directory (no "." or ".."); DOS matches names itself.
    virtual DosResult<std::vector<DirEntry>> list(const DosPath& directory) = 0;
    virtual bool isDirectory(const DosPath& path) = 0;
    // DriveNotReady when nothing on the drive can be looked at, so that a path it did
    // not find is not taken for a missing one.
    virtual DosError readiness() { return DosError::None; }
    // The program waits for its user: nothing it does is under way.
    virtual void idle() {}
    virtual std::optional<std::string> volumeLabel() = 0;
    virtual DosResult<FreeSpace> freeSpace() = 0;
    // INT 21h AX=4404h (receive) / 4405h (send) on this drive: the packet is `length`
    // bytes at `packet`. The default refuses, as DOS does for a drive with no driver.
    virtual DosError deviceControl(bool receive, FarAddress packet, uint16_t length) {
        (void)receive, (void)packet, (void)length;
        return DosError::InvalidFunction;
    }
};

}  // namespace pc
