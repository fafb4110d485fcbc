// The volume image format (docs/volume-format.md) as the resident driver reads and writes
// it: field offsets and limits only, in 16-bit-clean constants. The native store's own
// constants are checked equal to these by a host test, so the two never drift apart.
#pragma once

#include <cstdint>

namespace resident {

constexpr uint32_t kRecordMagic = 0x4c4f564fu;  // "OVOL" in the file
constexpr uint16_t kHeaderSize = 40;
constexpr uint32_t kMaxPayload = 1ul << 20;  // also the largest data record
constexpr uint16_t kFormatVersion = 1;
constexpr uint32_t kTearUnit = 512;

// Header fields; the header checksum covers bytes 8 to 39.
constexpr uint16_t kMagicAt = 0, kHeaderCrcAt = 4, kSequenceAt = 8, kLengthAt = 16,
                   kPayloadCrcAt = 20, kTagAt = 24, kTypeAt = 28, kReserved16At = 30, kOwnerAt = 32,
                   kReserved32At = 36;
constexpr uint16_t kCoveredFrom = kSequenceAt;

enum RecordType : uint16_t {
    kVolumeRecord = 1,
    kInitRecord = 2,
    kDirectoryRecord = 3,
    kFileRecord = 4,
    kVersionRecord = 5,
    kDataRecord = 6,
    kCommitRecord = 7,
    kEraseRecord = 8,
    kWipedRecord = 9,
};
constexpr uint16_t kLastRecordType = 9;

// Version kinds.
constexpr uint8_t kNewData = 0, kShared = 1;

// Payload sizes of the fixed records (a text adds its length byte and characters).
constexpr uint16_t kVolumePayload = 16;   // format, reserved, tag, capacity
constexpr uint16_t kVersionPayload = 20;  // id, file, number, time, date, kind, 0, source
constexpr uint16_t kCommitPayload = 12;   // version, size, time, date
constexpr uint16_t kWipedPayload = 8;     // sequence of the erase record

constexpr uint16_t kMaxLabelLength = 11;
constexpr uint16_t kMaxNameLength = 12;  // 8, '.', 3
constexpr uint16_t kHighestVersion = 0xFFFF;

// CRC-32C (Castagnoli, reflected 0x82F63B78) and the masking of a stored checksum.
constexpr uint32_t kCrcPolynomial = 0x82f63b78u;
constexpr uint32_t kCrcMaskDelta = 0xa282ead8u;
constexpr uint32_t maskCrc(uint32_t crc) {
    return ((crc >> 15) | (crc << 17)) + kCrcMaskDelta;
}

// Extends `crc` (0 to start) over `bytes`, one table step a byte.
uint32_t crc32c(uint32_t crc, const uint8_t* bytes, uint16_t count);

inline uint16_t load16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t load32(const uint8_t* p) {
    return load16(p) | (static_cast<uint32_t>(load16(p + 2)) << 16);
}
inline void store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void store32(uint8_t* p, uint32_t v) {
    store16(p, static_cast<uint16_t>(v));
    store16(p + 2, static_cast<uint16_t>(v >> 16));
}

// DOS date and time words: hour 15-11, minute 10-5, second / 2 in 4-0; year less 1980
// 15-9, month 8-5, day 4-0.
constexpr uint16_t packTime(uint16_t hour, uint16_t minute, uint16_t second) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
constexpr uint16_t packDate(uint16_t year, uint16_t month, uint16_t day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

}  // namespace resident
