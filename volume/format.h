// The volume image format as numbers (docs/volume-format.md tells it in words): the
// record header's fields, the record types, the limits, the characters a name or label
// holds and the DOS time and date words. Nothing here needs more than <cstdint>, so that
// the native store and the DOS executable's resident driver build the format from one
// place and never drift apart.
#pragma once

#include <cstdint>

namespace volume {

constexpr uint32_t kRecordMagic = 0x4c4f564fu;  // "OVOL" in the file
constexpr uint16_t kFormatVersion = 1;

// The header: 40 bytes, little-endian; its checksum covers bytes 8 to 39.
constexpr uint32_t kHeaderSize = 40;
constexpr uint32_t kMagicAt = 0, kHeaderCrcAt = 4, kSequenceAt = 8, kLengthAt = 16,
                   kPayloadCrcAt = 20, kTagAt = 24, kTypeAt = 28, kReserved16At = 30, kOwnerAt = 32,
                   kReserved32At = 36;
constexpr uint32_t kCoveredFrom = kSequenceAt;

// Data is cut into records of at most this much; metadata records are far smaller.
constexpr uint32_t kMaxDataPayload = 1u << 20;
constexpr uint32_t kMaxPayload = kMaxDataPayload;

enum class RecordType : uint16_t {
    Volume = 1,     // the first record: format, volume tag, capacity
    Init = 2,       // initialised, with a label
    Directory = 3,  // a directory made
    File = 4,       // a file name made (its versions follow)
    Version = 5,    // a version recorded: new data (incomplete until committed) or shared
    Data = 6,       // bytes of a version being written; the header names the version
    Commit = 7,     // a version made complete
    Erase = 8,      // versions eradicated
    Wiped = 9,      // the data freed by an erasure has been zero-filled and synced
};
constexpr uint16_t kLastRecordType = 9;

enum class VersionKind : uint8_t { NewData = 0, Shared = 1 };

// The payloads of fixed length (a text adds its length byte and its characters).
constexpr uint32_t kVolumePayload = 16;   // format, reserved, tag, capacity
constexpr uint32_t kVersionPayload = 20;  // id, file, number, time, date, kind, 0, source
constexpr uint32_t kCommitPayload = 12;   // version, size, time, date
constexpr uint32_t kWipedPayload = 8;     // the sequence number of the erase record

// The unit a file system writes in, at the least: a crash leaves whole units unwritten
// (zeros), never a byte here and there.
constexpr uint32_t kTearUnit = 512;

constexpr uint32_t kMaxLabelLength = 11;
constexpr uint32_t kMaxNameLength = 12;  // 8, '.', 3
constexpr uint32_t kMaxVersionNumber = 0xFFFF;

namespace detail {
constexpr bool oneOf(unsigned char c, const char* set) {
    for (; *set; ++set)
        if (c == static_cast<unsigned char>(*set)) return true;
    return false;
}
}  // namespace detail

// A character of a name's base or extension: upper-case letters, digits, the code page's
// characters above 7Fh, and the punctuation DOS allows in a name.
constexpr bool nameCharacter(unsigned char c) {
    if (c >= 0x80) return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return c != 0 && detail::oneOf(c, "!#$%&'()-@^_`{}~");
}

// A character of a volume label: anything DOS keeps in a label's directory entry.
constexpr bool labelCharacter(unsigned char c) {
    return c >= 0x20 && c != 0x7f && !detail::oneOf(c, "*?./\\[]:;|,=+<>\"");
}

// DOS time and date words, as every version and directory carries them: hour in bits
// 15-11, minute 10-5, second / 2 in 4-0; year less 1980 in 15-9, month 8-5, day 4-0.
constexpr uint16_t dosTimeWord(unsigned hour, unsigned minute, unsigned second) {
    return static_cast<uint16_t>((hour << 11) | ((minute & 63) << 5) | ((second / 2) & 31));
}
constexpr uint16_t dosDateWord(unsigned year, unsigned month, unsigned day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | ((month & 15) << 5) | (day & 31));
}

}  // namespace volume
