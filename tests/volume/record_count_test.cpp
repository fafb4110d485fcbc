// The record count a seal carries: headers followed through the bytes as a reader hands
// them over, in chunks of any size, a header cut by a chunk's end read from the image.
#include "volume/record_count.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/byte_fields.h"
#include "tests/volume/fault_storage.h"
#include "volume/record.h"

namespace volume_test {
namespace {

using volume::kHeaderSize;

TEST(RecordCount, HeadersAreFollowedAcrossChunksUpToTheImagesLastByte) {
    // The volume record, a whole record, and a last one of which only the header reached
    // the disk: its header ends at the image's last byte.
    std::vector<uint8_t> image = blankDisk()->bytes;
    volume::RecordHeader h;
    h.volumeTag = common::loadU32(image.data() + 24);
    h.type = static_cast<uint16_t>(volume::RecordType::Wiped);
    for (uint64_t sequence : {1, 2}) {
        h.sequence = sequence;
        std::vector<uint8_t> record =
            volume::frameRecord(h, volume::encode(volume::WipedRecord{0}));
        image.insert(
            image.end(), record.begin(),
            record.begin() + static_cast<ptrdiff_t>(sequence == 1 ? record.size() : kHeaderSize));
    }
    const uint64_t last = image.size() - kHeaderSize;
    struct Case {
        const char* name;
        uint64_t imageSize;  // the image cut there
        uint64_t counted;    // the bytes handed over
        size_t chunk;
        uint64_t records;
        bool endsAtCounted;
    } cases[] = {
        {"in one chunk", image.size(), image.size(), 1 << 20, 3, false},
        {"in chunks of 7 bytes", image.size(), image.size(), 7, 3, false},
        {"to the middle of the last header", image.size(), last + 20, 1 << 20, 3, false},
        {"to the last record", image.size(), last, 7, 2, true},
        {"of an image cut in the last header", last + 20, last + 20, 1 << 20, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto disk = std::make_shared<Disk>();
        disk->bytes.assign(image.begin(), image.begin() + static_cast<ptrdiff_t>(c.imageSize));
        FaultStorage storage(disk);
        volume::RecordCounter counter(storage);
        for (uint64_t at = 0; at < c.counted;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(c.chunk, c.counted - at));
            ASSERT_EQ(counter.take(at, {disk->bytes.data() + at, n}), volume::Code::Ok);
            at += n;
        }
        EXPECT_EQ(counter.records(), c.records);
        EXPECT_EQ(counter.endsAt(c.counted), c.endsAtCounted);
    }
}

}  // namespace
}  // namespace volume_test
