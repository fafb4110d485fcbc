// Fields of a byte layout written and read in order, little-endian (a volume's records,
// an ISO 9660 image's tables), with a reader that never runs past its end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/byte_order.h"

namespace common {

class ByteWriter {
  public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    // A short text: one length byte, then the characters.
    void text(const std::string& s) {
        u8(static_cast<uint8_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }

  private:
    std::vector<uint8_t>& out_;
};

// Reads fields in order; any read past the end sets `ok` to false and yields zeros. One
// bounds check a field: a mount decodes millions of them.
class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}
    uint8_t u8() {
        const uint8_t* p = take(1);
        return p ? *p : 0;
    }
    uint16_t u16() {
        const uint8_t* p = take(2);
        return p ? loadU16(p) : 0;
    }
    uint32_t u32() {
        const uint8_t* p = take(4);
        return p ? loadU32(p) : 0;
    }
    uint64_t u64() {
        const uint8_t* p = take(8);
        return p ? loadU64(p) : 0;
    }
    std::string text() {
        size_t n = u8();
        if (!ok_ || in_.size() - pos_ < n) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(in_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    bool ok() const { return ok_; }
    // True when every byte was read and nothing ran past the end.
    bool done() const { return ok_ && pos_ == in_.size(); }

  private:
    // The next `n` bytes, or null (and not ok, nothing more to read) past the end.
    const uint8_t* take(size_t n) {
        if (in_.size() - pos_ < n) {
            ok_ = false;
            pos_ = in_.size();
            return nullptr;
        }
        const uint8_t* p = in_.data() + pos_;
        pos_ += n;
        return p;
    }

    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace common
