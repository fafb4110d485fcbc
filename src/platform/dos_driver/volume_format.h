// The volume image format (docs/volume-format.md) as the resident driver reads and writes
// it: the native store's own numbers (volume/format.h), its checksum core and byte order
// (common/), given the driver's 16-bit types, so that the two never drift apart.
#pragma once

#include <cstdint>

#include "common/byte_order.h"
#include "common/crc32c_core.h"
#include "volume/format.h"

namespace resident {

constexpr uint32_t kRecordMagic = volume::kRecordMagic;
constexpr uint16_t kHeaderSize = volume::kHeaderSize;
constexpr uint32_t kMaxPayload = volume::kMaxPayload;  // also the largest data record
constexpr uint16_t kFormatVersion = volume::kFormatVersion;
constexpr uint32_t kTearUnit = volume::kTearUnit;

// Header fields; the header checksum covers bytes kCoveredFrom to 39.
constexpr uint16_t kMagicAt = volume::kMagicAt, kHeaderCrcAt = volume::kHeaderCrcAt,
                   kSequenceAt = volume::kSequenceAt, kLengthAt = volume::kLengthAt,
                   kPayloadCrcAt = volume::kPayloadCrcAt, kTagAt = volume::kTagAt,
                   kTypeAt = volume::kTypeAt, kReserved16At = volume::kReserved16At,
                   kOwnerAt = volume::kOwnerAt, kReserved32At = volume::kReserved32At,
                   kCoveredFrom = volume::kCoveredFrom;

constexpr uint16_t typeCode(volume::RecordType type) {
    return static_cast<uint16_t>(type);
}
enum RecordType : uint16_t {
    kVolumeRecord = typeCode(volume::RecordType::Volume),
    kInitRecord = typeCode(volume::RecordType::Init),
    kDirectoryRecord = typeCode(volume::RecordType::Directory),
    kFileRecord = typeCode(volume::RecordType::File),
    kVersionRecord = typeCode(volume::RecordType::Version),
    kDataRecord = typeCode(volume::RecordType::Data),
    kCommitRecord = typeCode(volume::RecordType::Commit),
    kEraseRecord = typeCode(volume::RecordType::Erase),
    kWipedRecord = typeCode(volume::RecordType::Wiped),
};
constexpr uint16_t kLastRecordType = volume::kLastRecordType;

// Version kinds.
constexpr uint8_t kNewData = static_cast<uint8_t>(volume::VersionKind::NewData),
                  kShared = static_cast<uint8_t>(volume::VersionKind::Shared);

// Payload sizes of the fixed records (a text adds its length byte and characters).
constexpr uint16_t kVolumePayload = volume::kVolumePayload;
constexpr uint16_t kVersionPayload = volume::kVersionPayload;
constexpr uint16_t kCommitPayload = volume::kCommitPayload;
constexpr uint16_t kWipedPayload = volume::kWipedPayload;

constexpr uint16_t kMaxLabelLength = volume::kMaxLabelLength;
constexpr uint16_t kMaxNameLength = volume::kMaxNameLength;
constexpr uint16_t kHighestVersion = volume::kMaxVersionNumber;

using common::kCrcMaskDelta;
using common::kCrcPolynomial;
using common::maskCrc;

// Extends `crc` (0 to start) over `bytes`, one table step a byte.
inline uint32_t crc32c(uint32_t crc, const uint8_t* bytes, uint16_t count) {
    return common::crc32cBytes(crc, bytes, count);
}

inline uint16_t load16(const uint8_t* p) {
    return common::loadU16(p);
}
inline uint32_t load32(const uint8_t* p) {
    return common::loadU32(p);
}
inline void store16(uint8_t* p, uint16_t v) {
    common::storeU16(p, v);
}
inline void store32(uint8_t* p, uint32_t v) {
    common::storeU32(p, v);
}

// DOS date and time words.
constexpr uint16_t packTime(uint16_t hour, uint16_t minute, uint16_t second) {
    return volume::dosTimeWord(hour, minute, second);
}
constexpr uint16_t packDate(uint16_t year, uint16_t month, uint16_t day) {
    return volume::dosDateWord(year, month, day);
}

}  // namespace resident
