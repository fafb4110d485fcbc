// The framing of an image: every byte of an image belongs to a record, a 40-byte header
// followed by its payload. docs/volume-format.md describes the layout in full.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "volume/format.h"

namespace volume {

const char* recordTypeName(uint16_t type);

struct RecordHeader {
    uint64_t sequence = 0;
    uint32_t payloadLength = 0;
    uint32_t payloadCrc = 0;  // masked
    uint32_t volumeTag = 0;
    uint16_t type = 0;
    uint32_t owner = 0;  // the version a Data record belongs to; 0 otherwise
};

// Writes the header for `payload` into `out` (kHeaderSize bytes).
void encodeHeader(const RecordHeader& header, std::span<const uint8_t> payload, uint8_t* out);

enum class HeaderFault {
    None,
    Magic,     // not a record header at all (zero fill, foreign bytes)
    Checksum,  // header bytes damaged
    Tag,       // a record of another volume
    Type,      // unknown record type or reserved bits set
    Length,    // longer than any record may be
};
const char* describe(HeaderFault fault);

// Decodes and checks a header; it says nothing yet about sequence or file size.
HeaderFault decodeHeader(const uint8_t* bytes, std::optional<uint32_t> volumeTag,
                         RecordHeader& header);
// The payload length a header gives, unchecked: for a count of records that follows
// their lengths alone (RecordCounter), whose bytes something else vouches for.
uint32_t payloadLengthOf(const uint8_t* header);

// One whole record (header and payload) ready to append.
std::vector<uint8_t> frameRecord(RecordHeader header, std::span<const uint8_t> payload);

// The record every image starts with, for a new volume.
std::vector<uint8_t> firstRecord(uint32_t tag, uint64_t capacity);
uint32_t freshVolumeTag();

// ---- payloads ----

struct VolumeRecord {
    uint16_t format = kFormatVersion;
    uint32_t tag = 0;
    uint64_t capacity = 0;
};
struct InitRecord {
    uint16_t time = 0, date = 0;
    std::string label;
};
struct DirectoryRecord {
    uint32_t id = 0, parent = 0;
    uint16_t time = 0, date = 0;
    std::string name;
};
struct FileRecord {
    uint32_t id = 0, parent = 0;
    std::string name;
};
struct VersionRecord {
    uint32_t id = 0, file = 0;
    uint16_t number = 0, time = 0, date = 0;
    VersionKind kind = VersionKind::NewData;
    uint32_t source = 0;  // shared: the version whose data this one uses
};
struct CommitRecord {
    uint32_t version = 0, size = 0;
    uint16_t time = 0, date = 0;
};
struct EraseRecord {
    std::vector<uint32_t> versions;
};
struct WipedRecord {
    uint64_t eraseSequence = 0;
};

// Each appends the payload of `r` to `out`, so that records are framed where they are
// written without a vector of their own.
void encode(const VolumeRecord& r, std::vector<uint8_t>& out);
void encode(const InitRecord& r, std::vector<uint8_t>& out);
void encode(const DirectoryRecord& r, std::vector<uint8_t>& out);
void encode(const FileRecord& r, std::vector<uint8_t>& out);
void encode(const VersionRecord& r, std::vector<uint8_t>& out);
void encode(const CommitRecord& r, std::vector<uint8_t>& out);
void encode(const EraseRecord& r, std::vector<uint8_t>& out);
void encode(const WipedRecord& r, std::vector<uint8_t>& out);

// The payload of `r` alone.
template <typename R>
std::vector<uint8_t> encode(const R& r) {
    std::vector<uint8_t> out;
    encode(r, out);
    return out;
}

// Each returns false unless the payload is exactly one well-formed record of its type.
bool decode(std::span<const uint8_t> p, VolumeRecord& r);
bool decode(std::span<const uint8_t> p, InitRecord& r);
bool decode(std::span<const uint8_t> p, DirectoryRecord& r);
bool decode(std::span<const uint8_t> p, FileRecord& r);
bool decode(std::span<const uint8_t> p, VersionRecord& r);
bool decode(std::span<const uint8_t> p, CommitRecord& r);
bool decode(std::span<const uint8_t> p, EraseRecord& r);
bool decode(std::span<const uint8_t> p, WipedRecord& r);

}  // namespace volume
