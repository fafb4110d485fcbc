#include "volume/record.h"

#include <random>

#include "common/byte_fields.h"
#include "common/crc32c.h"

namespace volume {

const char* recordTypeName(uint16_t type) {
    switch (static_cast<RecordType>(type)) {
        case RecordType::Volume:
            return "volume";
        case RecordType::Init:
            return "init";
        case RecordType::Directory:
            return "directory";
        case RecordType::File:
            return "file";
        case RecordType::Version:
            return "version";
        case RecordType::Data:
            return "data";
        case RecordType::Commit:
            return "commit";
        case RecordType::Erase:
            return "erase";
        case RecordType::Wiped:
            return "wiped";
    }
    return "unknown";
}

const char* describe(HeaderFault fault) {
    switch (fault) {
        case HeaderFault::None:
            return "no fault";
        case HeaderFault::Magic:
            return "no record header (bad magic number)";
        case HeaderFault::Checksum:
            return "record header checksum mismatch";
        case HeaderFault::Tag:
            return "record belongs to another volume";
        case HeaderFault::Type:
            return "unknown record type";
        case HeaderFault::Length:
            return "record length beyond the limit";
    }
    return "unknown fault";
}

void encodeHeader(const RecordHeader& h, std::span<const uint8_t> payload, uint8_t* out) {
    common::storeU32(out + kMagicAt, kRecordMagic);
    common::storeU64(out + kSequenceAt, h.sequence);
    common::storeU32(out + kLengthAt, static_cast<uint32_t>(payload.size()));
    common::storeU32(out + kPayloadCrcAt, common::maskCrc(common::crc32c(0, payload)));
    common::storeU32(out + kTagAt, h.volumeTag);
    common::storeU16(out + kTypeAt, h.type);
    common::storeU16(out + kReserved16At, 0);
    common::storeU32(out + kOwnerAt, h.owner);
    common::storeU32(out + kReserved32At, 0);
    uint32_t crc = common::crc32c(0, {out + kCoveredFrom, kHeaderSize - kCoveredFrom});
    common::storeU32(out + kHeaderCrcAt, common::maskCrc(crc));
}

HeaderFault decodeHeader(const uint8_t* b, std::optional<uint32_t> volumeTag, RecordHeader& h) {
    if (common::loadU32(b + kMagicAt) != kRecordMagic) return HeaderFault::Magic;
    uint32_t crc = common::crc32c(0, {b + kCoveredFrom, kHeaderSize - kCoveredFrom});
    if (common::loadU32(b + kHeaderCrcAt) != common::maskCrc(crc)) return HeaderFault::Checksum;
    h.sequence = common::loadU64(b + kSequenceAt);
    h.payloadLength = common::loadU32(b + kLengthAt);
    h.payloadCrc = common::loadU32(b + kPayloadCrcAt);
    h.volumeTag = common::loadU32(b + kTagAt);
    h.type = common::loadU16(b + kTypeAt);
    h.owner = common::loadU32(b + kOwnerAt);
    if (volumeTag && h.volumeTag != *volumeTag) return HeaderFault::Tag;
    if (h.type == 0 || h.type > kLastRecordType || common::loadU16(b + kReserved16At) != 0 ||
        common::loadU32(b + kReserved32At) != 0)
        return HeaderFault::Type;
    if (h.payloadLength > kMaxPayload) return HeaderFault::Length;
    return HeaderFault::None;
}

uint32_t payloadLengthOf(const uint8_t* header) {
    return common::loadU32(header + kLengthAt);
}

std::vector<uint8_t> frameRecord(RecordHeader header, std::span<const uint8_t> payload) {
    std::vector<uint8_t> out(kHeaderSize + payload.size());
    encodeHeader(header, payload, out.data());
    std::copy(payload.begin(), payload.end(), out.begin() + kHeaderSize);
    return out;
}

std::vector<uint8_t> firstRecord(uint32_t tag, uint64_t capacity) {
    RecordHeader h;
    h.volumeTag = tag;
    h.type = static_cast<uint16_t>(RecordType::Volume);
    return frameRecord(h, encode(VolumeRecord{kFormatVersion, tag, capacity}));
}

uint32_t freshVolumeTag() {
    std::random_device random;
    return random();
}

void encode(const VolumeRecord& r, std::vector<uint8_t>& out) {
    common::ByteWriter w(out);
    w.u16(r.format);
    w.u16(0);
    w.u32(r.tag);
    w.u64(r.capacity);
}
bool decode(std::span<const uint8_t> p, VolumeRecord& r) {
    common::ByteReader in(p);
    r.format = in.u16();
    uint16_t reserved = in.u16();
    r.tag = in.u32();
    r.capacity = in.u64();
    return in.done() && reserved == 0;
}

void encode(const InitRecord& r, std::vector<uint8_t>& out) {
    common::ByteWriter w(out);
    w.u16(r.time);
    w.u16(r.date);
    w.text(r.label);
}
bool decode(std::span<const uint8_t> p, InitRecord& r) {
    common::ByteReader in(p);
    r.time = in.u16();
    r.date = in.u16();
    r.label = in.text();
    return in.done();
}

void encode(const DirectoryRecord& r, std::vector<uint8_t>& out) {
    common::ByteWriter w(out);
    w.u32(r.id);
    w.u32(r.parent);
    w.u16(r.time);
    w.u16(r.date);
    w.text(r.name);
}
bool decode(std::span<const uint8_t> p, DirectoryRecord& r) {
    common::ByteReader in(p);
    r.id = in.u32();
    r.parent = in.u32();
    r.time = in.u16();
    r.date = in.u16();
    r.name = in.text();
    return in.done();
}

void encode(const FileRecord& r, std::vector<uint8_t>& out) {
    common::ByteWriter w(out);
    w.u32(r.id);
    w.u32(r.parent);
    w.text(r.name);
}
bool decode(std::span<const uint8_t> p, FileRecord& r) {
    common::ByteReader in(p);
    r.id = in.u32();
    r.parent = in.u32();
    r.name = in.text();
    return in.done();
}

void encode(const VersionRecord& r, std::vector<uint8_t>& out) {
    common::ByteWriter w(out);
    w.u32(r.id);
    w.u32(r.file);
    w.u16(r.number);
    w.u16(r.time);
    w.u16(r.date);
    w.u8(static_cast<uint8_t>(r.kind));
    w.u8(0);
    w.u32(r.source);
}
bool decode(std::span<const uint8_t> p, VersionRecord& r) {
    common::ByteReader in(p);
    r.id = in.u32();
    r.file = in.u32();
    r.number = in.u16();
    r.time = in.u16();
    r.date = in.u16();
    uint8_t kind = in.u8();
    uint8_t reserved = in.u8();
    r.source = in.u32();
    if (kind > static_cast<uint8_t>(VersionKind::Shared)) return false;
    r.kind = static_cast<VersionKind>(kind);
    return in.done() && reserved == 0;
}

void encode(const CommitRecord& r, std::vector<uint8_t>& out) {
    common::ByteWriter w(out);
    w.u32(r.version);
    w.u32(r.size);
    w.u16(r.time);
    w.u16(r.date);
}
bool decode(std::span<const uint8_t> p, CommitRecord& r) {
    common::ByteReader in(p);
    r.version = in.u32();
    r.size = in.u32();
    r.time = in.u16();
    r.date = in.u16();
    return in.done();
}

void encode(const EraseRecord& r, std::vector<uint8_t>& out) {
    common::ByteWriter w(out);
    w.u32(static_cast<uint32_t>(r.versions.size()));
    for (uint32_t v : r.versions) w.u32(v);
}
bool decode(std::span<const uint8_t> p, EraseRecord& r) {
    common::ByteReader in(p);
    uint32_t count = in.u32();
    // The count is checked against the payload before anything is reserved for it.
    if (!in.ok() || count != (p.size() - 4) / 4 || (p.size() - 4) % 4 != 0) return false;
    r.versions.clear();
    r.versions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) r.versions.push_back(in.u32());
    return in.done();
}

void encode(const WipedRecord& r, std::vector<uint8_t>& out) {
    common::ByteWriter w(out);
    w.u64(r.eraseSequence);
}
bool decode(std::span<const uint8_t> p, WipedRecord& r) {
    common::ByteReader in(p);
    r.eraseSequence = in.u64();
    return in.done();
}

}  // namespace volume
