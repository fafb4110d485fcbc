// Checksums and the byte layout of record headers and payloads.
#include "volume/record.h"

#include <gtest/gtest.h>

#include "common/byte_fields.h"
#include "common/crc32c.h"

namespace volume {
namespace {

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(RecordHeader, LayoutIsLittleEndianAtFixedOffsets) {
    RecordHeader h;
    h.sequence = 0x0102030405060708ull;
    h.volumeTag = 0xa1b2c3d4u;
    h.type = static_cast<uint16_t>(RecordType::Data);
    h.owner = 0x11223344u;
    std::vector<uint8_t> payload = bytesOf("payload");
    uint8_t out[kHeaderSize];
    encodeHeader(h, payload, out);
    const std::vector<uint8_t> expectedStart = {'O', 'V', 'O', 'L'};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), expectedStart);
    EXPECT_EQ(common::loadU64(out + 8), 0x0102030405060708ull);
    EXPECT_EQ(out[8], 0x08);
    EXPECT_EQ(common::loadU32(out + 16), 7u);
    EXPECT_EQ(common::loadU32(out + 20), common::maskCrc(common::crc32c(0, payload)));
    EXPECT_EQ(common::loadU32(out + 24), 0xa1b2c3d4u);
    EXPECT_EQ(common::loadU16(out + 28), 6u);
    EXPECT_EQ(common::loadU16(out + 30), 0u);
    EXPECT_EQ(common::loadU32(out + 32), 0x11223344u);
    EXPECT_EQ(common::loadU32(out + 36), 0u);
    EXPECT_EQ(common::loadU32(out + 4), common::maskCrc(common::crc32c(0, {out + 8, 32})));

    RecordHeader back;
    ASSERT_EQ(decodeHeader(out, 0xa1b2c3d4u, back), HeaderFault::None);
    EXPECT_EQ(back.sequence, h.sequence);
    EXPECT_EQ(back.payloadLength, 7u);
    EXPECT_EQ(back.type, h.type);
    EXPECT_EQ(back.owner, h.owner);
}

// Rewrites the header checksum after a field was changed, as a hostile image would.
void reseal(uint8_t* header) {
    common::storeU32(header + 4, common::maskCrc(common::crc32c(0, {header + 8, 32})));
}

TEST(RecordHeader, EachFaultIsNamed) {
    struct Case {
        const char* name;
        void (*damage)(uint8_t*);
        HeaderFault fault;
    } cases[] = {
        {"zero fill", [](uint8_t* h) { std::fill(h, h + kHeaderSize, 0); }, HeaderFault::Magic},
        {"magic", [](uint8_t* h) { h[1] ^= 1; }, HeaderFault::Magic},
        {"sequence bit", [](uint8_t* h) { h[9] ^= 4; }, HeaderFault::Checksum},
        {"length bit", [](uint8_t* h) { h[17] ^= 1; }, HeaderFault::Checksum},
        {"stored checksum", [](uint8_t* h) { h[5] ^= 1; }, HeaderFault::Checksum},
        {"other volume",
         [](uint8_t* h) {
             h[24] ^= 1;
             reseal(h);
         },
         HeaderFault::Tag},
        {"type zero",
         [](uint8_t* h) {
             common::storeU16(h + 28, 0);
             reseal(h);
         },
         HeaderFault::Type},
        {"type unknown",
         [](uint8_t* h) {
             common::storeU16(h + 28, kLastRecordType + 1);
             reseal(h);
         },
         HeaderFault::Type},
        {"reserved set",
         [](uint8_t* h) {
             h[37] = 1;
             reseal(h);
         },
         HeaderFault::Type},
        {"huge length",
         [](uint8_t* h) {
             common::storeU32(h + 16, 0xffffffffu);
             reseal(h);
         },
         HeaderFault::Length},
        {"length just over the limit",
         [](uint8_t* h) {
             common::storeU32(h + 16, kMaxPayload + 1);
             reseal(h);
         },
         HeaderFault::Length},
    };
    for (const auto& c : cases) {
        RecordHeader h;
        h.volumeTag = 42;
        h.type = static_cast<uint16_t>(RecordType::Commit);
        uint8_t bytes[kHeaderSize];
        encodeHeader(h, {}, bytes);
        c.damage(bytes);
        RecordHeader out;
        EXPECT_EQ(decodeHeader(bytes, 42u, out), c.fault) << c.name;
    }
}

TEST(RecordPayload, EveryTypeRoundTrips) {
    auto check = [](const auto& record, auto same) {
        std::remove_cvref_t<decltype(record)> back;
        std::vector<uint8_t> bytes = encode(record);
        ASSERT_TRUE(decode(bytes, back));
        EXPECT_TRUE(same(record, back));
        // Any cut or any extra byte makes the payload malformed.
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(decode(std::span<const uint8_t>(bytes.data(), n), back)) << n;
        bytes.push_back(0);
        EXPECT_FALSE(decode(bytes, back));
    };
    check(VolumeRecord{1, 0xdeadbeef, 123456789012ull},
          [](auto& a, auto& b) { return a.tag == b.tag && a.capacity == b.capacity; });
    check(InitRecord{0x73c5, 0x0e65, "ARCHIVE01"},
          [](auto& a, auto& b) { return a.label == b.label && a.time == b.time; });
    check(DirectoryRecord{3, 1, 5, 6, "SUB"}, [](auto& a, auto& b) {
        return a.id == b.id && a.parent == b.parent && a.name == b.name;
    });
    check(FileRecord{7, 2, "A.TXT"},
          [](auto& a, auto& b) { return a.id == b.id && a.name == b.name; });
    check(VersionRecord{9, 7, 3, 1, 2, VersionKind::Shared, 4}, [](auto& a, auto& b) {
        return a.id == b.id && a.number == b.number && a.kind == b.kind && a.source == b.source;
    });
    check(CommitRecord{9, 812, 1, 2},
          [](auto& a, auto& b) { return a.version == b.version && a.size == b.size; });
    check(EraseRecord{{5, 6, 7}}, [](auto& a, auto& b) { return a.versions == b.versions; });
    check(WipedRecord{77}, [](auto& a, auto& b) { return a.eraseSequence == b.eraseSequence; });
}

TEST(RecordPayload, HostileFieldsAreRefused) {
    std::vector<uint8_t> erase = {0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0};  // count says 4G
    EraseRecord e;
    EXPECT_FALSE(decode(erase, e));
    std::vector<uint8_t> version = encode(VersionRecord{1, 0, 1, 0, 0, VersionKind::NewData, 0});
    version[14] = 2;  // no such kind
    VersionRecord v;
    EXPECT_FALSE(decode(version, v));
    std::vector<uint8_t> dir = encode(DirectoryRecord{1, 0, 0, 0, "A"});
    dir[12] = 200;  // name length past the end
    DirectoryRecord d;
    EXPECT_FALSE(decode(dir, d));
    std::vector<uint8_t> vol = encode(VolumeRecord{1, 5, 6});
    vol[2] = 1;  // reserved
    VolumeRecord r;
    EXPECT_FALSE(decode(vol, r));
}

}  // namespace
}  // namespace volume
