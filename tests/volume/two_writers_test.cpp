// Two programs on one image: readers share it, one writer at a time. A writer that finds
// the image busy waits a bounded time for it, letting its own shared lock go meanwhile
// (two readers that both start to write must not wait on each other), and reads what
// the other appended before it writes. Threads stand in for programs: each open of the
// image holds a lock of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/file_storage.h"
#include "support/host_files.h"
#include "support/test_machine.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"

namespace volume_test {
namespace {

using namespace std::chrono_literals;
using volume::Code;
using volume::Status;

class TwoPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        image = (dir.path() / "shared.img").string();
        ASSERT_EQ(volume::Volume::createBlank(image, 1 << 22), Code::Ok);
        auto vol = drive();
        ASSERT_EQ(vol->initialise("BOTH", 0, 0), Code::Ok);
    }
    void TearDown() override {
        auto storage = testing_support::fileStorage(image, false, true);
        ASSERT_TRUE(storage);
        volume::CheckReport r = volume::checkImage(*storage);
        EXPECT_EQ(r.state, volume::ImageState::Clean) << r.faultReason;
    }
    // A program's drive: the image shared until its first change. `found`: what its
    // mount found besides; `notices`: what it tells of its own accord.
    std::unique_ptr<volume::Volume> drive(volume::LockWait wait = {}, std::string* found = nullptr,
                                          std::vector<std::string>* notices = nullptr) {
        Status e;
        auto vol = volume::Volume::mount(testing_support::sharedFileStorage(image, nullptr, wait),
                                         0, e, found);
        EXPECT_TRUE(vol);
        EXPECT_EQ(e, Code::Ok);
        if (vol && notices)
            vol->setNotices([notices](const std::string& text) { notices->push_back(text); });
        return vol;
    }
    // Records another program appended while it held the image, written as it would have
    // written them: `change` runs on a copy of the image (its disk, to set faults on),
    // which then replaces the image in place.
    void appendAsAnotherProgram(const std::function<void(volume::Volume&, Disk&)>& change) {
        const std::string bytes = testing_support::readHostFile(image);
        auto disk = std::make_shared<Disk>();
        disk->bytes.assign(bytes.begin(), bytes.end());
        Status e;
        auto other = mountDisk(disk, e);
        ASSERT_TRUE(other);
        change(*other, *disk);
        other.reset();
        testing_support::writeHostFile(image, std::string(disk->bytes.begin(), disk->bytes.end()));
    }
    // Waits (bounded) until `flag` is set by another thread.
    static bool await(const std::atomic<bool>& flag) {
        for (int i = 0; i < 500 && !flag; ++i) std::this_thread::sleep_for(10ms);
        return flag;
    }

    testing_support::TempDir dir;
    std::string image;
};

TEST_F(TwoPrograms, AWriterThatWaitedSeesWhatTheOtherWrote) {
    auto first = drive();
    std::atomic<bool> waiting = false;
    Status second = Code::Failed, secondVersion = Code::Failed;
    std::thread other([&] {
        auto vol = drive({5s, [&] { waiting = true; }});
        second = vol->makeDirectory({"B"}, 0, 0);
        secondVersion = writeVersion(*vol, {"F.TXT"}, "second");
    });
    ASSERT_TRUE(await(waiting)) << "the second writer never waited";
    // The second let its shared lock go while it waits: the first writes at once.
    EXPECT_EQ(first->makeDirectory({"A"}, 0, 0), Code::Ok);
    EXPECT_EQ(writeVersion(*first, {"F.TXT"}, "first"), Code::Ok);
    first.reset();
    other.join();
    EXPECT_EQ(second, Code::Ok);
    EXPECT_EQ(secondVersion, Code::Ok);

    auto vol = drive();
    EXPECT_TRUE(vol->isDirectory({"A"}));
    EXPECT_TRUE(vol->isDirectory({"B"}));
    Status e;
    EXPECT_EQ(readAll(*vol, {"F.TXT"}, 1, e), "first");
    EXPECT_EQ(readAll(*vol, {"F.TXT"}, 2, e), "second");
}

TEST_F(TwoPrograms, WritersStartedTogetherBothSucceed) {
    // Not timed: each round the two race for the lock, one writes and lets go, and the
    // other, waiting, writes after it.
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ready = 0;
        Status results[2] = {Code::Failed, Code::Failed};
        auto program = [&](int which) {
            auto vol = drive();
            ++ready;
            while (ready < 2) std::this_thread::yield();
            std::string name = std::string(which ? "B" : "A") + std::to_string(round) + ".TXT";
            results[which] = writeVersion(*vol, {name}, name);
        };
        std::thread a(program, 0), b(program, 1);
        a.join();
        b.join();
        EXPECT_EQ(results[0], Code::Ok) << "round " << round;
        EXPECT_EQ(results[1], Code::Ok) << "round " << round;
    }
    auto vol = drive();
    std::vector<volume::EntryInfo> entries;
    ASSERT_EQ(vol->list({}, entries), Code::Ok);
    EXPECT_EQ(entries.size(), 40u);
}

TEST_F(TwoPrograms, AHolderLongerThanTheWaitRefusesTheWriterWithItsReason) {
    auto reader = testing_support::fileStorage(image, false, true);
    ASSERT_TRUE(reader);
    const std::string before = testing_support::readHostFile(image);
    int told = 0;
    auto vol = drive({50ms, [&] { ++told; }});
    Status refused = vol->makeDirectory({"D"}, 0, 0);
    EXPECT_EQ(refused, Code::InUse);
    EXPECT_EQ(told, 1) << "the wait is told once, when it begins";
    EXPECT_NE(refused.message().find("the image is in use by another program"), std::string::npos)
        << refused;
    EXPECT_EQ(testing_support::readHostFile(image), before);
    // Readers never wait for each other, also beside a refused writer.
    EXPECT_TRUE(testing_support::fileStorage(image, false, true, nullptr, {0ms, {}}));
}

TEST_F(TwoPrograms, AReaderWaitsForAWriterToFinish) {
    Status why;
    auto writer = testing_support::fileStorage(image, false, false);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(testing_support::fileStorage(image, false, true, &why, {50ms, {}}));
    EXPECT_EQ(why.message(), "the image is in use by another program");

    std::atomic<bool> waiting = false;
    std::unique_ptr<volume::Storage> reader;
    std::thread other([&] {
        reader = testing_support::fileStorage(image, false, true, nullptr,
                                              {5s, [&] { waiting = true; }});
    });
    ASSERT_TRUE(await(waiting));
    writer.reset();
    other.join();
    EXPECT_TRUE(reader) << "the reader got the image once the writer let it go";
}

// A program that has made its changes and waits for its user gives the writer's lock
// back: others read meanwhile, a writer is still refused as beside any reader, and the
// program's next change takes the lock again, with nothing lost. Not while a version is
// being written.
TEST_F(TwoPrograms, AWriterWaitingForItsUserLetsOthersRead) {
    auto vol = drive({0ms, {}});
    ASSERT_EQ(vol->makeDirectory({"A"}, 0, 0), Code::Ok);
    EXPECT_FALSE(testing_support::fileStorage(image, false, true, nullptr, {0ms, {}}));
    ASSERT_EQ(vol->letOthersRead(), Code::Ok);
    {
        Status e;
        auto reader = volume::Volume::mount(
            testing_support::fileStorage(image, false, true, nullptr, {0ms, {}}), 0, e);
        ASSERT_TRUE(reader) << "a reader beside the idle writer";
        EXPECT_TRUE(reader->isDirectory({"A"}));
        auto writer = drive({0ms, {}});
        EXPECT_EQ(writer->makeDirectory({"W"}, 0, 0), Code::InUse);
    }
    ASSERT_EQ(vol->makeDirectory({"B"}, 0, 0), Code::Ok);

    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"F.TXT"}, 0, 0, writer), Code::Ok);
    ASSERT_EQ(vol->letOthersRead(), Code::Ok);
    EXPECT_FALSE(testing_support::fileStorage(image, false, true, nullptr, {0ms, {}}))
        << "a version being written keeps the writer's lock";
    ASSERT_EQ(writer->commit(), Code::Ok);
    writer.reset();
    ASSERT_EQ(vol->letOthersRead(), Code::Ok);
    EXPECT_TRUE(testing_support::fileStorage(image, false, true, nullptr, {0ms, {}}));
    vol.reset();
    auto after = drive();
    EXPECT_TRUE(after->isDirectory({"A"}));
    EXPECT_TRUE(after->isDirectory({"B"}));
}

// A change refused because another program keeps the image refuses that change only:
// once the image is let go, the same volume writes.
TEST_F(TwoPrograms, AChangeRefusedForAHolderLeavesTheVolumeWorking) {
    auto reader = testing_support::fileStorage(image, false, true);
    ASSERT_TRUE(reader);
    auto vol = drive({0ms, {}});
    Status refused = vol->makeDirectory({"D"}, 0, 0);
    EXPECT_EQ(refused, Code::InUse);
    EXPECT_NE(refused.message().find("nothing was written"), std::string::npos) << refused;
    reader.reset();
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::Ok);
    EXPECT_TRUE(vol->isDirectory({"D"}));
    // Refused again later: told again, in the same words.
    ASSERT_EQ(vol->letOthersRead(), Code::Ok);
    reader = testing_support::fileStorage(image, false, true);
    Status again = vol->makeDirectory({"E"}, 0, 0);
    EXPECT_EQ(again, Code::InUse);
    EXPECT_EQ(again.message(), refused.message());
}

// A change refused because another program keeps the image still reads in what was
// appended meanwhile: the volume shows it at once, and its next change is numbered after
// it rather than on top of it.
TEST_F(TwoPrograms, AChangeRefusedForAHolderReadsInWhatWasAppended) {
    auto vol = drive({0ms, {}});
    appendAsAnotherProgram([](volume::Volume& other, Disk&) {
        EXPECT_EQ(other.makeDirectory({"A"}, 0, 0), Code::Ok);
    });
    auto reader = testing_support::fileStorage(image, false, true);
    ASSERT_TRUE(reader);
    EXPECT_EQ(vol->makeDirectory({"B"}, 0, 0), Code::InUse);
    EXPECT_TRUE(vol->isDirectory({"A"})) << "what the other appended is seen at the refusal";
    reader.reset();
    Status made = vol->makeDirectory({"B"}, 0, 0);
    ASSERT_EQ(made, Code::Ok) << made;
    vol.reset();
    auto after = drive();
    EXPECT_TRUE(after->isDirectory({"A"}));
    EXPECT_TRUE(after->isDirectory({"B"}));
}

// Another program that died half-way through a data record left a tail this volume
// cannot follow: its change fails, writes nothing, and says to start again; a start
// sees the tear and cuts it at its first write.
TEST_F(TwoPrograms, ARecordAnotherProgramLeftHalfWrittenIsNotFollowed) {
    auto vol = drive();
    appendAsAnotherProgram([](volume::Volume& other, Disk& disk) {
        ASSERT_EQ(writeVersion(other, {"CUT"}, std::string(3000, 'c'), 3000, false), Code::Ok);
        disk.bytes.resize(disk.bytes.size() - 1000);
    });
    const std::string left = testing_support::readHostFile(image);
    Status refused = vol->makeDirectory({"A"}, 0, 0);
    EXPECT_EQ(refused, Code::Failed);
    EXPECT_NE(refused.message().find("cannot follow"), std::string::npos) << refused;
    EXPECT_FALSE(vol->isDirectory({"A"}));
    vol.reset();
    EXPECT_EQ(testing_support::readHostFile(image), left);
    std::string found;
    auto after = drive({}, &found);
    EXPECT_NE(found.find("torn tail"), std::string::npos) << found;
    EXPECT_EQ(after->makeDirectory({"A"}, 0, 0), Code::Ok);
}

// A drive whose image did not exist makes it at its first write; once it idles, what
// another program appends is read in before its next change, as on any other image.
TEST_F(TwoPrograms, AnImageThisVolumeMadeIsFollowedAfterItIdles) {
    image = (dir.path() / "made.img").string();  // no such file yet
    Status e;
    auto vol = volume::Volume::mount(volume::blankImageStorage(image, 1 << 22), 0, e);
    ASSERT_TRUE(vol);
    ASSERT_EQ(vol->initialise("MADE", 0, 0), Code::Ok);
    ASSERT_EQ(vol->letOthersRead(), Code::Ok);
    appendAsAnotherProgram([](volume::Volume& other, Disk&) {
        EXPECT_EQ(other.makeDirectory({"B"}, 0, 0), Code::Ok);
    });
    Status made = vol->makeDirectory({"A"}, 0, 0);
    ASSERT_EQ(made, Code::Ok) << made;
    EXPECT_TRUE(vol->isDirectory({"B"}));
    vol.reset();
    auto after = drive();
    EXPECT_TRUE(after->isDirectory({"A"}));
    EXPECT_TRUE(after->isDirectory({"B"}));
}

// While this one waited for the lock, another program wrote a version and erased it
// (its data zero-filled): what it did is read in, and this one's change goes on.
TEST_F(TwoPrograms, AnErasureMadeWhileThisOneWaitedIsFollowed) {
    const std::string secret = "TOP-SECRET-PAYLOAD-0123456789";
    std::atomic<bool> waiting = false;
    std::vector<std::string> notices;
    auto vol = drive({5s, [&] { waiting = true; }}, nullptr, &notices);
    auto other = drive({5s, {}});
    Status made = Code::Failed;
    std::thread waiter([&] { made = vol->makeDirectory({"C"}, 0, 0); });
    ASSERT_TRUE(await(waiting));
    EXPECT_EQ(writeVersion(*other, {"S"}, secret), Code::Ok);
    EXPECT_EQ(other->eradicate({"S"}, true), Code::Ok);
    other.reset();
    waiter.join();
    EXPECT_EQ(made, Code::Ok) << made;
    EXPECT_TRUE(notices.empty()) << notices.front();
    std::vector<volume::VersionInfo> versions;
    EXPECT_EQ(vol->versions({"S"}, versions), Code::NotFound);
    EXPECT_EQ(testing_support::readHostFile(image).find(secret), std::string::npos);
}

// An erasure whose program was killed before its zero fill reaches this volume with
// that program's records: it is finished before this volume writes, and said, each time.
TEST_F(TwoPrograms, AnErasureAnotherProgramLeftUnfinishedIsFinishedBeforeThisOneWrites) {
    const std::string secret = "TOP-SECRET-PAYLOAD-0123456789";
    std::vector<std::string> notices;
    auto vol = drive({}, nullptr, &notices);
    for (const std::string name : {"S", "T"}) {
        SCOPED_TRACE(name);
        // A version, then its erasure, killed before the zero fill.
        appendAsAnotherProgram([&](volume::Volume& other, Disk& disk) {
            ASSERT_EQ(writeVersion(other, {name}, secret), Code::Ok);
            disk.overwritesLeft = 0;
            ASSERT_EQ(other.eradicate({name}, true), Code::Failed);
        });
        ASSERT_NE(testing_support::readHostFile(image).find(secret), std::string::npos);
        notices.clear();
        ASSERT_EQ(vol->makeDirectory({"X" + name}, 0, 0), Code::Ok);
        // The same words again are a new event, told again.
        EXPECT_EQ(notices, std::vector<std::string>{
                               "an interrupted erasure was finished before this write"});
        EXPECT_EQ(testing_support::readHostFile(image).find(secret), std::string::npos);
        EXPECT_TRUE(vol->isDirectory({"X" + name}));
        // Waits for its user: the next change claims the image again.
        ASSERT_EQ(vol->letOthersRead(), Code::Ok);
    }
}

// A torn tail this volume saw, cut by another program that got the image first while
// this one waited for it, with records appended in its place: as many bytes (the same
// size is no longer the same image) or fewer. What the other wrote stays.
TEST_F(TwoPrograms, RecordsInPlaceOfATornTailAreKept) {
    const std::string bytes = testing_support::readHostFile(image);
    size_t recordBytes = 0;
    {
        auto copy = std::make_shared<Disk>();
        copy->bytes.assign(bytes.begin(), bytes.end());
        Status e;
        auto vol = mountDisk(copy, e);
        ASSERT_EQ(vol->makeDirectory({"B"}, 0, 0), Code::Ok);
        recordBytes = copy->bytes.size() - bytes.size();
    }
    for (size_t longer : {0, 64}) {
        SCOPED_TRACE(longer ? "a torn tail longer than the records" : "as long as the records");
        testing_support::writeHostFile(image, bytes + std::string(recordBytes + longer, '\0'));
        std::atomic<bool> waiting = false;
        std::string found;
        auto vol = drive({5s, [&] { waiting = true; }}, &found);
        ASSERT_NE(found.find("torn tail"), std::string::npos) << found;
        auto other = drive({5s, {}});
        Status made = Code::Failed;
        std::thread waiter([&] { made = vol->makeDirectory({"C"}, 0, 0); });
        ASSERT_TRUE(await(waiting));
        // This one let its reader's lock go while it waits: the other gets in first.
        EXPECT_EQ(other->makeDirectory({"B"}, 0, 0), Code::Ok);
        EXPECT_EQ(testing_support::readHostFile(image).size(), bytes.size() + recordBytes);
        other.reset();
        waiter.join();
        EXPECT_EQ(made, Code::Ok) << made;
        vol.reset();
        std::string foundAfter;
        auto after = drive({}, &foundAfter);
        EXPECT_EQ(foundAfter, "");
        EXPECT_TRUE(after->isDirectory({"B"})) << "the other program's record was cut";
        EXPECT_TRUE(after->isDirectory({"C"}));
    }
}

// Several starts that meet one interrupted erasure at once: the one that finishes it
// says so, the others wait for it, find it finished and say nothing.
TEST_F(TwoPrograms, StartsAtOneInterruptedErasureSayOnceThatItWasFinished) {
    {
        auto vol = drive();
        ASSERT_EQ(writeVersion(*vol, {"S"}, "secret"), Code::Ok);
    }
    {
        // Killed after its erase record, before the zero fill.
        std::string bytes = testing_support::readHostFile(image);
        auto disk = std::make_shared<Disk>();
        disk->bytes.assign(bytes.begin(), bytes.end());
        Status e;
        auto vol = mountDisk(disk, e);
        disk->overwritesLeft = 0;
        ASSERT_EQ(vol->eradicate({"S"}, true), Code::Failed);
        testing_support::writeHostFile(image, std::string(disk->bytes.begin(), disk->bytes.end()));
    }
    auto reader = testing_support::fileStorage(image, false, true);  // keeps all three waiting
    ASSERT_TRUE(reader);
    std::atomic<int> waiting = 0;
    std::string reports[3];
    std::vector<std::thread> starts;
    for (std::string& report : reports)
        starts.emplace_back([&] { drive({5s, [&] { ++waiting; }}, &report); });
    for (int i = 0; i < 500 && waiting < 3; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(waiting, 3);
    reader.reset();
    for (std::thread& t : starts) t.join();
    int finished = 0;
    for (const std::string& report : reports) {
        finished += report == "an interrupted erasure was finished";
        EXPECT_TRUE(report.empty() || report == "an interrupted erasure was finished") << report;
    }
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace volume_test
