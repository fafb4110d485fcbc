// The field encodings of ISO 9660: numbers in both byte orders or in one, and
// fixed-width text padded with spaces. Appended to a byte vector in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iso9660 {

class FieldWriter {
  public:
    explicit FieldWriter(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void le16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void be16(uint16_t v) {
        u8(static_cast<uint8_t>(v >> 8));
        u8(static_cast<uint8_t>(v));
    }
    void le32(uint32_t v) {
        le16(static_cast<uint16_t>(v));
        le16(static_cast<uint16_t>(v >> 16));
    }
    void be32(uint32_t v) {
        be16(static_cast<uint16_t>(v >> 16));
        be16(static_cast<uint16_t>(v));
    }
    // Both byte orders: little-endian first, as the standard lays them.
    void both16(uint16_t v) {
        le16(v);
        be16(v);
    }
    void both32(uint32_t v) {
        le32(v);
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
    size_t size() const { return out_.size(); }

  private:
    std::vector<uint8_t>& out_;
};

}  // namespace iso9660
