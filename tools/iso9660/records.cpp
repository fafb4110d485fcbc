#include "tools/iso9660/records.h"

#include <algorithm>
#include <cstdio>

#include "tools/iso9660/fields.h"

namespace iso9660 {
namespace {

// Modes as Rock Ridge records them: read-only, for a write-once archive.
constexpr uint32_t kFileMode = 0100444;
constexpr uint32_t kDirectoryMode = 040555;

constexpr uint8_t kDirectoryFlag = 0x02;

// TF flags: modification, access and attribute change times, in the 7-byte form.
constexpr uint8_t kTimesRecorded = 0x02 | 0x04 | 0x08;

void entryHead(FieldWriter& w, const char* signature, size_t length) {
    w.u8(static_cast<uint8_t>(signature[0]));
    w.u8(static_cast<uint8_t>(signature[1]));
    w.u8(static_cast<uint8_t>(length));
    w.u8(1);  // entry version
}

void date(FieldWriter& w, const RecordingDate& d) {
    for (uint8_t b : d) w.u8(b);
}

// The 17-byte date of a volume descriptor: digits of the year to hundredths of a second,
// then the offset from GMT.
void longDate(FieldWriter& w, const RecordingDate& d) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%04u%02u%02u%02u%02u%02u00", 1900u + d[0] % 200u,
                  d[1] % 100u, d[2] % 100u, d[3] % 100u, d[4] % 100u, d[5] % 100u);
    w.bytes(std::string(digits, 16));
    w.u8(d[6]);
}

void unspecifiedDate(FieldWriter& w) {
    w.bytes(std::string(16, '0'));
    w.u8(0);
}

}  // namespace

RecordingDate recordingDate(int year, int month, int day, int hour, int minute, int second,
                            int offsetMinutes) {
    int years = std::clamp(year - 1900, 0, 255);
    int quarters = std::clamp(offsetMinutes / 15, -48, 52);
    return {static_cast<uint8_t>(years),
            static_cast<uint8_t>(month),
            static_cast<uint8_t>(day),
            static_cast<uint8_t>(hour),
            static_cast<uint8_t>(minute),
            static_cast<uint8_t>(second),
            static_cast<uint8_t>(static_cast<int8_t>(quarters))};
}

std::vector<uint8_t> directoryRecord(const RecordFields& f) {
    std::vector<uint8_t> out;
    FieldWriter w(out);
    size_t nameLength = f.identifier.size();
    size_t length = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0) + f.systemUse.size();
    length += length % 2;
    out.reserve(length);  // a directory of a million versions makes as many records
    w.u8(static_cast<uint8_t>(length));
    w.u8(0);  // extended attribute record length
    w.both32(f.extent);
    w.both32(f.length);
    date(w, f.date);
    w.u8(f.directory ? kDirectoryFlag : 0);
    w.u8(0);      // file unit size (not interleaved)
    w.u8(0);      // interleave gap
    w.both16(1);  // volume sequence number
    w.u8(static_cast<uint8_t>(nameLength));
    w.bytes(f.identifier);
    if (nameLength % 2 == 0) w.u8(0);  // the System Use area starts at an even offset
    out.insert(out.end(), f.systemUse.begin(), f.systemUse.end());
    if (out.size() < length) w.u8(0);
    return out;
}

std::vector<uint8_t> rockRidgeEntries(bool directory, uint32_t links, const RecordingDate& d,
                                      const std::string* name) {
    std::vector<uint8_t> out;
    out.reserve(36 + 26 + (name ? 5 + name->size() : 0));
    FieldWriter w(out);
    entryHead(w, "PX", 36);
    w.both32(directory ? kDirectoryMode : kFileMode);
    w.both32(links);
    w.both32(0);  // owner
    w.both32(0);  // group
    entryHead(w, "TF", 5 + 3 * 7);
    w.u8(kTimesRecorded);
    for (int i = 0; i < 3; ++i) date(w, d);
    if (name) {
        entryHead(w, "NM", 5 + name->size());
        w.u8(0);  // flags: the whole name, here
        w.bytes(*name);
    }
    return out;
}

std::vector<uint8_t> rootEntries(uint32_t continuationSector, uint32_t continuationLength) {
    std::vector<uint8_t> out;
    FieldWriter w(out);
    entryHead(w, "SP", 7);
    w.u8(0xBE);
    w.u8(0xEF);
    w.u8(0);  // no bytes skipped before the entries of other records
    entryHead(w, "CE", 28);
    w.both32(continuationSector);
    w.both32(0);
    w.both32(continuationLength);
    return out;
}

std::vector<uint8_t> extensionReference() {
    const std::string id = "RRIP_1991A";
    const std::string description =
        "THE ROCK RIDGE INTERCHANGE PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS";
    const std::string source =
        "PLEASE CONTACT DISC PUBLISHER FOR THE DEFINITION OF THESE ENTRIES.  SEE PUBLISHER "
        "IDENTIFIER IN PRIMARY VOLUME DESCRIPTOR FOR CONTACT INFORMATION.";
    std::vector<uint8_t> out;
    FieldWriter w(out);
    entryHead(w, "ER", 8 + id.size() + description.size() + source.size());
    w.u8(static_cast<uint8_t>(id.size()));
    w.u8(static_cast<uint8_t>(description.size()));
    w.u8(static_cast<uint8_t>(source.size()));
    w.u8(1);  // extension version
    w.bytes(id);
    w.bytes(description);
    w.bytes(source);
    return out;
}

void appendRecord(std::vector<uint8_t>& extent, const std::vector<uint8_t>& record) {
    size_t room = kSectorSize - extent.size() % kSectorSize;
    if (record.size() > room) extent.resize(extent.size() + room, 0);
    extent.insert(extent.end(), record.begin(), record.end());
}

std::vector<uint8_t> pathTableRecord(const std::string& identifier, uint32_t extent,
                                     uint16_t parent, bool bigEndian) {
    std::vector<uint8_t> out;
    FieldWriter w(out);
    w.u8(static_cast<uint8_t>(identifier.size()));
    w.u8(0);  // extended attribute record length
    bigEndian ? w.be32(extent) : w.u32(extent);
    bigEndian ? w.be16(parent) : w.u16(parent);
    w.bytes(identifier);
    if (identifier.size() % 2) w.u8(0);
    return out;
}

namespace {

// A text field of a descriptor: plain, or UCS-2 (big-endian) in a supplementary one,
// padded with its spaces (and a zero in the odd byte a UCS-2 field leaves).
void textField(FieldWriter& w, const std::string& text, size_t width, bool ucs2) {
    if (!ucs2) return w.padded(text, width);
    std::string field = text.substr(0, width & ~size_t{1});
    while (field.size() + 2 <= width) field += std::string("\0 ", 2);
    field.resize(width, '\0');
    w.bytes(field);
}

// The primary volume descriptor, or for `joliet` (the volume identifier already in
// UCS-2) the supplementary one that names a Joliet tree.
std::vector<uint8_t> volumeDescriptor(const VolumeFields& f, bool joliet) {
    std::vector<uint8_t> out;
    FieldWriter w(out);
    w.u8(joliet ? 2 : 1);  // primary or supplementary
    w.bytes("CD001");
    w.u8(1);  // descriptor version
    w.u8(0);
    textField(w, "", 32, joliet);  // system identifier
    textField(w, f.volumeId, 32, joliet);
    w.zeros(8);
    w.both32(f.volumeSectors);
    if (joliet) {
        // The escape sequence of UCS-2 level 3, which makes it a Joliet descriptor.
        w.bytes("%/E");
        w.zeros(29);
    } else {
        w.zeros(32);
    }
    w.both16(1);  // volume set size
    w.both16(1);  // volume sequence number
    w.both16(kSectorSize);
    w.both32(f.pathTableSize);
    w.u32(f.lPathTable);
    w.u32(0);  // no optional copy
    w.be32(f.mPathTable);
    w.be32(0);
    RecordFields root;
    root.extent = f.rootExtent;
    root.length = f.rootLength;
    root.date = f.created;
    root.directory = true;
    root.identifier = std::string(1, '\0');
    std::vector<uint8_t> rootRecord = directoryRecord(root);
    out.insert(out.end(), rootRecord.begin(), rootRecord.end());
    textField(w, "", 128, joliet);  // volume set
    textField(w, "", 128, joliet);  // publisher
    textField(w, "", 128, joliet);  // data preparer
    textField(w, joliet ? std::string("\0V\0O\0L\0T\0O\0O\0L", 14) : "VOLTOOL", 128,
              joliet);             // application
    textField(w, "", 37, joliet);  // copyright file
    textField(w, "", 37, joliet);  // abstract file
    textField(w, "", 37, joliet);  // bibliographic file
    longDate(w, f.created);
    longDate(w, f.created);  // modification
    unspecifiedDate(w);      // expiration
    unspecifiedDate(w);      // effective
    w.u8(1);                 // file structure version
    out.resize(kSectorSize, 0);
    return out;
}

}  // namespace

std::vector<uint8_t> primaryDescriptor(const VolumeFields& fields) {
    return volumeDescriptor(fields, false);
}

std::vector<uint8_t> jolietDescriptor(const VolumeFields& fields) {
    return volumeDescriptor(fields, true);
}

std::vector<uint8_t> terminatorDescriptor() {
    std::vector<uint8_t> out;
    FieldWriter w(out);
    w.u8(255);
    w.bytes("CD001");
    w.u8(1);
    out.resize(kSectorSize, 0);
    return out;
}

}  // namespace iso9660
