// The field encodings of ISO 9660, appended to a byte vector in order: numbers in
// little-endian order (the volume's own writer), in big-endian order or in both, and
// fixed-width text padded with spaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_fields.h"

namespace iso9660 {

class FieldWriter : private common::ByteWriter {
  public:
    explicit FieldWriter(std::vector<uint8_t>& out) : ByteWriter(out), out_(out) {}
    // u16 and u32 are little-endian, as the volume's records are.
    using ByteWriter::u16;
    using ByteWriter::u32;
    using ByteWriter::u8;

    void be16(uint16_t v) {
        u8(static_cast<uint8_t>(v >> 8));
        u8(static_cast<uint8_t>(v));
    }
    void be32(uint32_t v) {
        be16(static_cast<uint16_t>(v >> 16));
        be16(static_cast<uint16_t>(v));
    }
    // Both byte orders: little-endian first, as the standard lays them.
    void both16(uint16_t v) {
        u16(v);
        be16(v);
    }
    void both32(uint32_t v) {
        u32(v);
        be32(v);
    }
    void bytes(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
    // `s` in a field of `width` bytes, cut or padded with spaces.
    void padded(const std::string& s, size_t width) {
        std::string field = s.substr(0, width);
        field.resize(width, ' ');
        bytes(field);
    }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }

  private:
    std::vector<uint8_t>& out_;
};

}  // namespace iso9660
