#include "platform/dos_driver/open_files.h"

#include "platform/dos_driver/driver_io.h"
#include "platform/dos_driver/image_append.h"
#include "platform/dos_driver/image_replay.h"
#include "platform/dos_driver/resident_index.h"
#include "platform/dos_driver/volume_format.h"

namespace resident {

namespace {

OpenFile files[kMaxOpenFiles];
uint8_t chunk[512];

// Moves the reader's record to the one holding `position`; false at damage or a read
// error. Its payload is checksummed whole the first time a read reaches it.
DosError reachRecord(OpenFile& f, const Version& owner, uint16_t ownerId, Header& h) {
    if (f.recordAt == 0 || f.position < f.recordStart) {
        f.recordAt = owner.firstData;
        f.recordStart = 0;
        f.recordVerified = 0;
    }
    const VolumeState& volume = volumeState();
    for (;;) {
        uint8_t bytes[kHeaderSize];
        if (f.recordAt == 0 || f.recordAt >= volume.end ||
            !imageRead(f.recordAt, bytes, kHeaderSize) ||
            !decodeHeader(bytes, false, volume.tag, h))
            return kDriveNotReady;
        bool mine = h.type == kDataRecord && h.owner == ownerId;
        if (mine && f.position < f.recordStart + h.length) break;
        if (mine) f.recordStart += h.length;
        f.recordAt += kHeaderSize + h.length;
        f.recordVerified = 0;
    }
    if (f.recordVerified) return kNoError;
    uint32_t crc = 0;
    for (uint32_t done = 0; done < h.length;) {
        uint16_t n = h.length - done > sizeof chunk ? static_cast<uint16_t>(sizeof chunk)
                                                    : static_cast<uint16_t>(h.length - done);
        if (!imageRead(f.recordAt + kHeaderSize + done, chunk, n)) return kDriveNotReady;
        crc = crc32c(crc, chunk, n);
        done += n;
    }
    // Damaged data is never served: the read fails as the native drive's does.
    if (maskCrc(crc) != h.payloadCrc) return kDriveNotReady;
    f.recordVerified = 1;
    return kNoError;
}

}  // namespace

OpenFile* findOpenFile(uint16_t process, uint16_t handle) {
    for (OpenFile& f : files)
        if (f.process && f.process == process && f.handle == handle) return &f;
    return nullptr;
}

OpenFile* freeOpenFile() {
    for (OpenFile& f : files)
        if (!f.process) return &f;
    return nullptr;
}

DosError readFile(OpenFile& f, uint16_t segment, uint16_t offset, uint16_t count, uint16_t& done) {
    done = 0;
    // The version is still being recorded; it is read once it is complete.
    if (f.writer) return kAccessDenied;
    if (volumeState().failed) return kDriveNotReady;
    Version v = loadVersion(f.version);
    // An eradicated version is gone at once, also for handles open on it.
    if (!(v.flags & kLive)) return kAccessDenied;
    if (count == 0) return kNoError;
    // An incomplete version has no end a program could take for the file's.
    if (f.position >= v.size) return (v.flags & kCommitted) ? kNoError : kReadFault;
    Version owner = loadVersion(v.owner);
    while (done < count && f.position < v.size) {
        Header h;
        if (DosError e = reachRecord(f, owner, v.owner, h); e != kNoError) return e;
        uint32_t within = f.position - f.recordStart;
        uint32_t n = h.length - within;
        if (n > uint32_t{count} - done) n = uint32_t{count} - done;
        if (n > v.size - f.position) n = v.size - f.position;
        if (n > sizeof chunk) n = sizeof chunk;
        if (!imageRead(f.recordAt + kHeaderSize + within, chunk, static_cast<uint16_t>(n)))
            return kDriveNotReady;
        callerStore(segment, static_cast<uint16_t>(offset + done), chunk, static_cast<uint16_t>(n));
        done = static_cast<uint16_t>(done + n);
        f.position += n;
    }
    return kNoError;
}

DosError writeFile(OpenFile& f, uint16_t segment, uint16_t offset, uint16_t count, uint16_t& done) {
    done = 0;
    if (!f.writer) return kAccessDenied;
    f.stampDue = 1;
    if (count == 0) {
        // The program wants the file shorter than what it wrote, or empty, which a
        // write-once volume cannot make of bytes it recorded: the version is withdrawn
        // and stays incomplete. At the end of what was written nothing changes.
        if (f.position < f.size || f.position == 0) f.withdrawn = 1;
        return kNoError;
    }
    // Bytes once written stay: the only place to write is the end.
    if (f.withdrawn || f.position != f.size) return kAccessDenied;
    DosError e = writeVersionBytes(f.version, segment, offset, count, done);
    f.size += done;
    f.position = f.size;
    // A full volume is a short count; what was written is never completed.
    if (e == kNoError && done < count) f.withdrawn = 1;
    if (e != kNoError && done == 0) return e;
    return kNoError;
}

DosError seekFile(OpenFile& f, uint8_t whence, int32_t offset, uint32_t& position) {
    if (whence > 2) return kInvalidFunction;
    uint32_t size = f.writer ? f.size : loadVersion(f.version).size;
    int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t{f.position} : int64_t{size};
    int64_t target = base + offset;
    if (target < 0 || target > int64_t{0xFFFFFFFF}) return kSeekError;
    // A writer's version has no bytes past what was written.
    if (f.writer && target > int64_t{f.size}) return kAccessDenied;
    f.position = static_cast<uint32_t>(target);
    position = f.position;
    return kNoError;
}

DosError closeFile(OpenFile& f) {
    DosError e = kNoError;
    if (f.writer) {
        if (f.stampDue) {
            Stamp now = clockStamp();
            f.time = now.time;
            f.date = now.date;
        }
        e = finishVersion(f.version, !f.withdrawn, f.time, f.date);
    }
    f = OpenFile{};
    return e;
}

}  // namespace resident
