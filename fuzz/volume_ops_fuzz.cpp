// Sequences of volume operations against a model of what the volume must show, with a
// crash at a chosen byte (the append that reaches it writes only part and the process
// dies) or a power cut (what was not synced is lost). After every step the volume shows exactly the
// model; after a crash the next mount shows the volume as it was before the step, as it would be
// after it, or (for a version being written) with that version incomplete and holding a prefix of
// its bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/sample_volume.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"
#include "volume/path_text.h"

namespace {

using volume::Code;
using volume::Path;
using volume::Status;
using volume_test::Item;
using volume_test::State;

// Few names, so that operations meet: files and directories at two depths.
const std::vector<Path> kPaths = {{"A.TXT"},      {"B.TXT"},  {"D"},
                                  {"D", "A.TXT"}, {"D", "E"}, {"D", "E", "F.TXT"}};

// What a step does to the model when it is done.
struct Change {
    enum class Kind { None, Directory, Version, Erase } kind = Kind::None;
    const Path* path = nullptr;
    Item item;                     // the directory made, or the file's new version
    std::vector<uint16_t> erased;  // versions of the file erased
};

struct Model {
    State state;
    std::map<std::string, uint16_t> highest;  // by file: the last version number given

    static std::string key(const Path& p) { return volume::showPath(p); }
    bool isDirectory(const Path& p) const {
        return p.empty() || state.count(volume_test::directoryKey(p));
    }
    bool parentExists(const Path& p) const { return isDirectory(Path(p.begin(), p.end() - 1)); }
    uint16_t highestOf(const Path& p) const {
        auto it = highest.find(key(p));
        return it == highest.end() ? 0 : it->second;
    }
    // Live versions, newest first.
    std::vector<uint16_t> live(const Path& p) const {
        std::vector<uint16_t> out;
        for (uint16_t n = highestOf(p); n > 0; --n)
            if (state.count(volume_test::versionKey(p, n))) out.push_back(n);
        return out;
    }
    void addVersion(const Path& p, Item item) {
        uint16_t n = ++highest[key(p)];
        state[volume_test::versionKey(p, n)] = std::move(item);
    }
    void apply(Change c) {
        switch (c.kind) {
            case Change::Kind::None:
                break;
            case Change::Kind::Directory:
                state[volume_test::directoryKey(*c.path)] = std::move(c.item);
                break;
            case Change::Kind::Version:
                addVersion(*c.path, std::move(c.item));
                break;
            case Change::Kind::Erase:
                for (uint16_t n : c.erased) state.erase(volume_test::versionKey(*c.path, n));
                break;
        }
    }
    // After a crash the volume is what the next mount shows.
    void adopt(State now) {
        state = std::move(now);
        for (const auto& [k, item] : state) {
            size_t open = k.rfind('[');
            if (open == std::string::npos || k.back() != ']') continue;
            uint16_t n = static_cast<uint16_t>(std::stoi(k.substr(open + 1)));
            uint16_t& h = highest[k.substr(0, open)];
            h = std::max(h, n);
        }
    }
};

// One operation: what it asked (said only for a report), what the model says it does,
// and what the volume answered.
struct Step {
    enum class Op { Skipped, MakeDirectory, Write, Share, Erase } op = Op::Skipped;
    const Path* path = nullptr;
    const Path* target = nullptr;  // of a share
    uint16_t number = 0;           // the version shared
    size_t chunk = 0;              // a write's pieces
    bool commit = false, all = false;
    bool valid = false;  // the model says it must be done: `change` is what it does
    Change change;
    Status error = Code::Ok;
    // A version being written: its key (its bytes are the change's item), for a crash
    // part way.
    std::string writtenKey;

    std::string what() const {
        switch (op) {
            case Op::Skipped:
                break;
            case Op::MakeDirectory:
                return "mkdir " + Model::key(*path);
            case Op::Write:
                return "write " + Model::key(*path) + " of " +
                       std::to_string(change.item.content.size()) + " bytes in pieces of " +
                       std::to_string(chunk) + (commit ? "" : ", open");
            case Op::Share:
                return "share " + volume_test::versionKey(*path, number) + " as " +
                       Model::key(*target);
            case Op::Erase:
                return std::string("erase ") + (all ? "every version of " : "") + Model::key(*path);
        }
        return {};
    }
};

Step run(FuzzedDataProvider& in, volume::Volume& vol, const Model& model) {
    Step step;
    const Path& p = kPaths[in.ConsumeIntegralInRange<size_t>(0, kPaths.size() - 1)];
    const uint16_t time = in.ConsumeIntegral<uint16_t>(), date = in.ConsumeIntegral<uint16_t>();
    Change& change = step.change;
    change.path = &p;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            step.op = Step::Op::MakeDirectory;
            step.valid = model.parentExists(p) && !model.isDirectory(p) && model.live(p).empty();
            change.kind = Change::Kind::Directory;
            change.item = Item{true, 0, time, date, {}, true};
            step.error = vol.makeDirectory(p, time, date);
            break;
        }
        case 1: {
            step.op = Step::Op::Write;
            step.chunk = in.ConsumeIntegralInRange<size_t>(1, 64);
            step.commit = in.ConsumeBool();
            step.valid = model.parentExists(p) && !model.isDirectory(p);
            change.kind = Change::Kind::Version;
            change.item = Item{false, uint8_t(step.commit ? 0 : 1),      time,
                               date,  in.ConsumeRandomLengthString(300), true};
            step.writtenKey = volume_test::versionKey(p, model.highestOf(p) + 1);
            step.error = volume_test::writeVersion(vol, p, change.item.content, step.chunk,
                                                   step.commit, time, date);
            break;
        }
        case 2: {
            const Path& target = kPaths[in.ConsumeIntegralInRange<size_t>(0, kPaths.size() - 1)];
            bool newStamp = in.ConsumeBool();
            std::vector<uint16_t> versions = model.live(p);
            uint16_t number =
                versions.empty()
                    ? 1
                    : versions[in.ConsumeIntegralInRange<size_t>(0, versions.size() - 1)];
            const auto source = model.state.find(volume_test::versionKey(p, number));
            // What sharing an incomplete version makes is not the model's to say.
            if (source != model.state.end() && source->second.status != 0) return step;
            step.op = Step::Op::Share;
            step.target = &target;
            step.number = number;
            step.valid = source != model.state.end() && model.parentExists(target) &&
                         !model.isDirectory(target);
            if (step.valid) {
                change.kind = Change::Kind::Version;
                change.path = &target;
                change.item = source->second;
                if (newStamp) change.item.time = time, change.item.date = date;
            }
            step.error = vol.shareVersion(
                p, number, target, newStamp ? std::optional(std::pair(time, date)) : std::nullopt);
            break;
        }
        case 3: {
            step.op = Step::Op::Erase;
            step.all = in.ConsumeBool();
            std::vector<uint16_t> versions = model.live(p);
            step.valid = !versions.empty();
            change.kind = Change::Kind::Erase;
            for (size_t i = 0; i < versions.size() && (step.all || i == 0); ++i)
                change.erased.push_back(versions[i]);
            step.error = vol.eradicate(p, step.all);
            break;
        }
    }
    return step;
}

// After a crash in `step`: the mount shows the volume before it, after it, or with the
// version being written incomplete and holding a prefix of its bytes, which read back
// (the torn record is cut, not served).
void checkCrash(const Step& step, const Model& before, const State& now) {
    if (now == before.state) return;
    if (step.valid) {
        Model after = before;
        after.apply(step.change);
        if (now == after.state) return;
    }
    if (!step.writtenKey.empty()) {
        State partial = now;
        auto it = partial.find(step.writtenKey);
        if (it != partial.end()) {
            const Item item = it->second;
            bool prefix =
                step.change.item.content.compare(0, item.content.size(), item.content) == 0;
            partial.erase(it);
            if (partial == before.state && prefix && item.status != 0 && item.readable) return;
        }
    }
    FUZZ_CHECK(false, "crash in " + step.what() + "\nbefore: " + fuzzing::listed(before.state) +
                          "\nnow: " + fuzzing::listed(now));
}

// After a power cut every step that was answered is still there: what was done is
// synced. A version written but never completed may hold fewer bytes, or be gone.
void checkPowerCut(const State& model, const State& now) {
    for (const auto& [key, item] : model) {
        auto it = now.find(key);
        if (item.status == 0 || item.directory) {
            FUZZ_CHECK(it != now.end() && it->second == item, "a power cut lost " + key);
        } else if (it != now.end()) {
            FUZZ_CHECK(it->second.status != 0 && item.content.compare(0, it->second.content.size(),
                                                                      it->second.content) == 0,
                       "a power cut changed the incomplete " + key);
        }
    }
    for (const auto& [key, item] : now) FUZZ_CHECK(model.count(key), "a power cut made " + key);
}

// `why` says, only when the mount fails, what it was for.
template <typename Why>
std::unique_ptr<volume::Volume> remount(const std::shared_ptr<volume_test::Disk>& disk, Why why) {
    Status error;
    auto vol = volume_test::mountDisk(disk, error);
    FUZZ_CHECK(vol && error == Code::Ok && !vol->readOnly(),
               std::string(why()) + ": the mount gives " + volume::describe(error.code()));
    return vol;
}

// Whether an interrupted erasure may still be unfinished when the image is checked: not
// after a mount, which finishes it, nor after a volume that lived on to its end.
enum class Erasures { MayBeUnfinished, Finished };

// The check only reads, and a read of these disks fails only when asked to: it reads
// the disk itself, as it would a copy of its bytes with no faults. What it finds follows
// from the bytes alone, so the last few images it passed with every erasure finished
// are kept, and the same bytes again (a power cut or the end with nothing written since,
// the same start in another input) pass as they did.
template <typename When>
void checkImageOf(const std::shared_ptr<volume_test::Disk>& disk, Erasures erasures, When when) {
    FUZZ_CHECK(!disk->failRead, "the disk's reads are set to fail");
    static std::array<std::vector<uint8_t>, 4> passed;
    static size_t oldest = 0;
    if (std::find(passed.begin(), passed.end(), disk->bytes) != passed.end()) return;
    volume_test::FaultStorage storage(disk);
    volume::CheckReport report = volume::checkImage(storage);
    FUZZ_CHECK(
        report.state == volume::ImageState::Clean || report.state == volume::ImageState::TornTail,
        std::string(when()) + ": the image checks " + volume::describe(report.state) + " at " +
            std::to_string(report.faultOffset) + ": " + report.faultReason);
    FUZZ_CHECK(!report.erasureUnfinished || erasures == Erasures::MayBeUnfinished,
               std::string(when()) + ": an erasure is left unfinished");
    if (report.erasureUnfinished) return;
    passed[oldest] = disk->bytes;
    oldest = (oldest + 1) % passed.size();
}

// One walker for every look at the volume: its buffers serve the next look.
volume_test::Walker& walker() {
    static volume_test::Walker made;
    return made;
}

// Whether the volume shows exactly `expected`: every key it shows is expected with the
// same item, and it shows as many keys as are expected. So its snapshot would equal
// `expected` (and a key shown twice fails, as it should), without one being made.
bool shows(volume::Volume& vol, const State& expected) {
    size_t shown = 0;
    bool same = true;
    walker().walk(vol, [&](const std::string& key, const Item& item) {
        auto it = expected.find(key);
        same = same && it != expected.end() && it->second == item;
        ++shown;
    });
    return same && shown == expected.size();
}

// The freshly initialised volume every input starts from, made once: its disk (bytes
// and what was synced) and what it shows.
struct Start {
    volume_test::Disk disk;
    State state;
};

const Start& start() {
    static const Start made = [] {
        auto disk = volume_test::blankDisk();
        auto vol = remount(disk, [] { return "a blank volume"; });
        FUZZ_CHECK(vol->initialise("FUZZ", 1, 2) == Code::Ok, "initialise");
        Start s{{}, volume_test::snapshot(*vol)};
        vol.reset();
        s.disk = *disk;
        return s;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    auto disk = std::make_shared<volume_test::Disk>(start().disk);
    auto vol = remount(disk, [] { return "the initialised volume"; });
    Model model;
    model.state = start().state;

    for (int steps = 0; steps < 40 && in.remaining_bytes() > 0; ++steps) {
        switch (in.ConsumeIntegralInRange<int>(0, 10)) {
            case 0:
                vol.reset();
                vol = remount(disk, [] { return "a remount"; });
                break;
            case 10:
                // The program waits for its user; the next change takes the lock again.
                (void)vol->letOthersRead();
                break;
            case 1:
                if (!disk->appendBudget) disk->appendBudget = in.ConsumeIntegralInRange(0, 600);
                break;
            case 2: {
                // The power goes: what was not synced may be lost (or, with a disk that
                // writes appends in order, only the overwrites).
                std::vector<uint8_t> kept = disk->afterPowerCut(in.ConsumeBool());
                disk->dead = true;  // the process is gone: nothing more reaches the disk
                vol.reset();
                disk->bytes = std::move(kept);
                disk->clearFaults();
                disk->syncedSize = disk->bytes.size();  // what survived is on the disk
                vol = remount(disk, [] { return "after a power cut"; });
                State now = volume_test::snapshot(*vol, walker());
                checkPowerCut(model.state, now);
                checkImageOf(disk, Erasures::Finished, [] { return "after a power cut"; });
                model.adopt(std::move(now));
                break;
            }
            default: {
                Step step = run(in, *vol, model);
                const bool done = step.valid && step.error == Code::Ok;
                if (!disk->dead) {
                    FUZZ_CHECK(
                        step.error == Code::Ok || !step.valid,
                        step.what() + ": refused (" + volume::describe(step.error.code()) + ")");
                    FUZZ_CHECK(step.error != Code::Ok || step.valid || step.op == Step::Op::Skipped,
                               step.what() + ": done, though it is no valid step");
                    if (done) model.apply(std::move(step.change));
                    break;
                }
                vol.reset();
                const uint64_t synced = disk->syncedSize;
                disk->clearFaults();
                disk->syncedSize = synced;  // a crash takes nothing the disk already had
                auto crashed = [&] { return "after a crash in " + step.what(); };
                vol = remount(disk, crashed);
                State now = volume_test::snapshot(*vol, walker());
                checkCrash(step, model, now);
                checkImageOf(disk, Erasures::Finished, crashed);
                if (done) model.apply(std::move(step.change));  // the numbers it gave stay given
                model.adopt(std::move(now));
                break;
            }
        }
        FUZZ_CHECK(shows(*vol, model.state),
                   "shown: " + fuzzing::listed(volume_test::snapshot(*vol)) +
                       "\nmodel: " + fuzzing::listed(model.state));
    }
    vol.reset();
    checkImageOf(disk, disk->dead ? Erasures::MayBeUnfinished : Erasures::Finished,
                 [] { return "at the end"; });
    return 0;
}
