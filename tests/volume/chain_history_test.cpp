// The chain's history: each record as the event it tells, with what it is about, and
// where a walk of the chain stopped and why.
#include <gtest/gtest.h>

#include "common/byte_fields.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/history.h"
#include "volume/record.h"

namespace volume_test {
namespace {

using Kind = volume::HistoryEvent::Kind;
using volume::ChainEnd;
using volume::Code;

// A volume with a record of every kind: a directory, two files (one shared into the
// other's name space), data, commits, an erasure and its zero fill.
std::shared_ptr<Disk> historyDisk() {
    auto disk = blankDisk();
    volume::Status e;
    auto vol = mountDisk(disk, e);
    EXPECT_EQ(vol->initialise("LOG", 0, 0), Code::Ok);
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::Ok);
    EXPECT_EQ(writeVersion(*vol, {"D", "A"}, "a"), Code::Ok);
    EXPECT_EQ(writeVersion(*vol, {"B"}, "b"), Code::Ok);
    EXPECT_EQ(vol->shareVersion({"B"}, 1, {"D", "C"}, std::nullopt), Code::Ok);
    EXPECT_EQ(vol->eradicate({"D", "A"}, true), Code::Ok);
    return disk;
}

struct Walked {
    std::vector<volume::HistoryEvent> events;
    ChainEnd end;
};

// The walk of `disk`'s chain, stopped after `stopAfter` events when given.
Walked walk(const std::shared_ptr<Disk>& disk, size_t stopAfter = SIZE_MAX) {
    FaultStorage storage(disk);
    volume::ChainHistory history;
    Walked out;
    out.end = volume::walkHistory(storage, volume::DataPayloads::Verify, history,
                                  [&](const volume::HistoryEvent& e, const auto&) {
                                      out.events.push_back(e);
                                      return out.events.size() < stopAfter;
                                  });
    return out;
}

TEST(ChainHistory, EachRecordIsTheEventItTellsOfWhatItIsAbout) {
    auto disk = historyDisk();
    Walked w = walk(disk);
    struct Expected {
        Kind kind;
        uint64_t subject;
    } expected[] = {
        // Subjects: directory, file and version ids (files count from 0, the others from
        // 1), the erase record's sequence number.
        {Kind::VolumeMade, 0},  {Kind::Initialised, 0}, {Kind::DirectoryMade, 1},
        {Kind::FileNamed, 0},   {Kind::Started, 1},     {Kind::DataWritten, 1},
        {Kind::Committed, 1},   {Kind::FileNamed, 1},   {Kind::Started, 2},
        {Kind::DataWritten, 2}, {Kind::Committed, 2},   {Kind::FileNamed, 2},
        {Kind::Shared, 3},      {Kind::Erased, 13},     {Kind::Wiped, 13},
    };
    ASSERT_EQ(w.events.size(), std::size(expected));
    uint64_t offset = 0;
    for (size_t i = 0; i < w.events.size(); ++i) {
        SCOPED_TRACE(i);
        const volume::HistoryEvent& e = w.events[i];
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.subject, expected[i].subject);
        EXPECT_EQ(e.sequence, i);
        EXPECT_EQ(e.offset, offset);
        offset = e.end;
    }
    EXPECT_EQ(w.end.how, ChainEnd::How::End);
    EXPECT_EQ(w.end.offset, disk->bytes.size());
    EXPECT_EQ(w.end.sequence, w.events.size());
}

// A walk ends where it was stopped, at the end of the image, at bytes that are no part
// of the chain, or at a record the history refuses; each end says where, and which
// sequence number is due there or which record it was.
TEST(ChainHistory, AWalkSaysWhereAndWhyItEnded) {
    auto base = historyDisk();
    const uint64_t size = base->bytes.size();
    const uint64_t records = walk(base).events.size();
    auto appended = [&](uint16_t type, const std::vector<uint8_t>& payload) {
        auto disk = copyOf(*base);
        volume::RecordHeader h;
        h.sequence = records;
        h.volumeTag = common::loadU32(base->bytes.data() + 24);
        h.type = type;
        std::vector<uint8_t> bytes = volume::frameRecord(h, payload);
        disk->bytes.insert(disk->bytes.end(), bytes.begin(), bytes.end());
        return disk;
    };
    const Walked stopped = walk(base, 3);
    EXPECT_EQ(stopped.end.how, ChainEnd::How::Stopped);
    EXPECT_EQ(stopped.end.offset, stopped.events.back().end);
    EXPECT_EQ(stopped.end.sequence, 3u);

    const Walked second = walk(appended(static_cast<uint16_t>(volume::RecordType::Volume),
                                        volume::encode(volume::VolumeRecord{})));
    EXPECT_EQ(second.end.how, ChainEnd::How::Break);
    EXPECT_EQ(second.end.offset, size);
    EXPECT_EQ(second.end.sequence, records);
    EXPECT_EQ(second.end.why, "a second volume record");
    EXPECT_FALSE(second.end.refused);

    const Walked refused = walk(appended(static_cast<uint16_t>(volume::RecordType::Commit),
                                         volume::encode(volume::CommitRecord{77, 0, 0, 0})));
    EXPECT_EQ(refused.end.how, ChainEnd::How::Break);
    EXPECT_EQ(refused.end.offset, size);
    EXPECT_EQ(refused.end.sequence, records);
    EXPECT_TRUE(refused.end.refused);
    EXPECT_EQ(refused.end.why, "commit record names version 77, which does not exist");

    auto cut = copyOf(*base);
    cut->bytes.resize(size - 1);
    const Walked torn = walk(cut);
    EXPECT_EQ(torn.end.how, ChainEnd::How::Break);
    EXPECT_EQ(torn.end.offset, torn.events.back().end);
    EXPECT_EQ(torn.end.sequence, records - 1);
    EXPECT_FALSE(torn.end.refused);
}

}  // namespace
}  // namespace volume_test
