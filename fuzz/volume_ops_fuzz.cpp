// Sequences of volume operations against a model of what the volume must show, with a
// crash at a chosen byte (the append that reaches it writes only part and the process
// dies) or a power cut (what was not synced is lost). After every step the volume shows exactly the
// model; after a crash the next mount shows the volume as it was before the step, as it would be
// after it, or (for a version being written) with that version incomplete and holding a prefix of
// its bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/sample_volume.h"
#include "volume/check.h"
#include "volume/path_text.h"

namespace {

using volume::Error;
using volume::Path;
using volume_test::Item;
using volume_test::State;

// Few names, so that operations meet: files and directories at two depths.
const std::vector<Path> kPaths = {{"A.TXT"},      {"B.TXT"},  {"D"},
                                  {"D", "A.TXT"}, {"D", "E"}, {"D", "E", "F.TXT"}};

struct Model {
    State state;
    std::map<std::string, uint16_t> highest;  // by file: the last version number given

    static std::string key(const Path& p) { return volume::showPath(p); }
    static std::string versionKey(const Path& p, uint16_t n) {
        return key(p) + "[" + std::to_string(n) + "]";
    }
    bool isDirectory(const Path& p) const { return p.empty() || state.count(key(p) + "\\"); }
    bool parentExists(const Path& p) const { return isDirectory(Path(p.begin(), p.end() - 1)); }
    // Live versions, newest first.
    std::vector<uint16_t> live(const Path& p) const {
        std::vector<uint16_t> out;
        auto it = highest.find(key(p));
        for (uint16_t n = it == highest.end() ? 0 : it->second; n > 0; --n)
            if (state.count(versionKey(p, n))) out.push_back(n);
        return out;
    }
    void addVersion(const Path& p, const Item& item) {
        uint16_t n = ++highest[key(p)];
        state[versionKey(p, n)] = item;
    }
    // After a crash the volume is what the next mount shows.
    void adopt(const State& now) {
        state = now;
        for (const auto& [k, item] : now) {
            size_t open = k.rfind('[');
            if (open == std::string::npos || k.back() != ']') continue;
            uint16_t n = static_cast<uint16_t>(std::stoi(k.substr(open + 1)));
            uint16_t& h = highest[k.substr(0, open)];
            h = std::max(h, n);
        }
    }
};

struct Step {
    std::string what;
    std::optional<State> after;  // the model after the step, when it is valid
    Error error = Error::None;
    // A version being written: its key and bytes, for a crash part way.
    std::string writtenKey, writtenBytes;
};

Step run(FuzzedDataProvider& in, volume::Volume& vol, Model& model) {
    Step step;
    const Path& p = kPaths[in.ConsumeIntegralInRange<size_t>(0, kPaths.size() - 1)];
    const uint16_t time = in.ConsumeIntegral<uint16_t>(), date = in.ConsumeIntegral<uint16_t>();
    Model after = model;
    bool valid = false;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            step.what = "mkdir " + Model::key(p);
            valid = model.parentExists(p) && !model.isDirectory(p) && model.live(p).empty();
            after.state[Model::key(p) + "\\"] = Item{true, 0, time, date, {}, true};
            step.error = vol.makeDirectory(p, time, date);
            break;
        }
        case 1: {
            size_t chunk = in.ConsumeIntegralInRange<size_t>(1, 64);
            bool commit = in.ConsumeBool();
            std::string bytes = in.ConsumeRandomLengthString(300);
            step.what = "write " + Model::key(p) + " of " + std::to_string(bytes.size()) +
                        " bytes in pieces of " + std::to_string(chunk) + (commit ? "" : ", open");
            valid = model.parentExists(p) && !model.isDirectory(p);
            after.addVersion(p, Item{false, uint8_t(commit ? 0 : 1), time, date, bytes, true});
            step.writtenKey = Model::versionKey(p, after.highest[Model::key(p)]);
            step.writtenBytes = bytes;
            step.error = volume_test::writeVersion(vol, p, bytes, chunk, commit, time, date);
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
            const auto source = model.state.find(Model::versionKey(p, number));
            // What sharing an incomplete version makes is not the model's to say.
            if (source != model.state.end() && source->second.status != 0) return step;
            step.what = "share " + Model::versionKey(p, number) + " as " + Model::key(target);
            valid = source != model.state.end() && model.parentExists(target) &&
                    !model.isDirectory(target);
            if (valid) {
                Item item = source->second;
                if (newStamp) item.time = time, item.date = date;
                after.addVersion(target, item);
            }
            step.error = vol.shareVersion(
                p, number, target, newStamp ? std::optional(std::pair(time, date)) : std::nullopt);
            break;
        }
        case 3: {
            bool all = in.ConsumeBool();
            step.what = std::string("erase ") + (all ? "every version of " : "") + Model::key(p);
            std::vector<uint16_t> versions = model.live(p);
            valid = !versions.empty();
            for (size_t i = 0; i < versions.size() && (all || i == 0); ++i)
                after.state.erase(Model::versionKey(p, versions[i]));
            step.error = vol.eradicate(p, all);
            break;
        }
    }
    if (valid) step.after = after.state;
    if (valid && step.error == Error::None) model = after;
    return step;
}

// After a crash in `step`: the mount shows the volume before it, after it, or with the
// version being written incomplete and holding a prefix of its bytes.
void checkCrash(const Step& step, const State& before, const State& now) {
    if (now == before || (step.after && now == *step.after)) return;
    if (!step.writtenKey.empty()) {
        State partial = now;
        auto it = partial.find(step.writtenKey);
        if (it != partial.end()) {
            const Item item = it->second;
            bool prefix = step.writtenBytes.compare(0, item.content.size(), item.content) == 0;
            partial.erase(it);
            if (partial == before && prefix && item.status != 0) return;
        }
    }
    FUZZ_CHECK(false, "crash in " + step.what + "\nbefore: " + fuzzing::listed(before) +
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

std::unique_ptr<volume::Volume> remount(const std::shared_ptr<volume_test::Disk>& disk,
                                        const std::string& why) {
    Error error;
    auto vol = volume_test::mountDisk(disk, error);
    FUZZ_CHECK(vol && error == Error::None && !vol->readOnly(),
               why + ": the mount gives " + volume::describe(error));
    return vol;
}

void checkImageOf(const std::shared_ptr<volume_test::Disk>& disk, const std::string& when) {
    volume_test::FaultStorage storage(volume_test::copyOf(*disk));
    volume::CheckReport report = volume::checkImage(storage);
    FUZZ_CHECK(
        report.state == volume::ImageState::Clean || report.state == volume::ImageState::TornTail,
        when + ": the image checks " + volume::describe(report.state) + " at " +
            std::to_string(report.faultOffset) + ": " + report.faultReason);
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
        auto vol = remount(disk, "a blank volume");
        FUZZ_CHECK(vol->initialise("FUZZ", 1, 2) == Error::None, "initialise");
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
    auto vol = remount(disk, "the initialised volume");
    Model model;
    model.state = start().state;

    for (int steps = 0; steps < 40 && in.remaining_bytes() > 0; ++steps) {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
            case 0:
                vol.reset();
                vol = remount(disk, "a remount");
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
                vol = remount(disk, "after a power cut");
                State now = volume_test::snapshot(*vol);
                checkPowerCut(model.state, now);
                checkImageOf(disk, "after a power cut");
                model.adopt(now);
                break;
            }
            default: {
                const State before = model.state;
                Step step = run(in, *vol, model);
                if (!disk->dead) {
                    FUZZ_CHECK(step.error == Error::None || !step.after,
                               step.what + ": refused (" + volume::describe(step.error) + ")");
                    FUZZ_CHECK(step.error != Error::None || step.after || step.what.empty(),
                               step.what + ": done, though it is no valid step");
                    break;
                }
                vol.reset();
                const uint64_t synced = disk->syncedSize;
                disk->clearFaults();
                disk->syncedSize = synced;  // a crash takes nothing the disk already had
                vol = remount(disk, "after a crash in " + step.what);
                State now = volume_test::snapshot(*vol);
                checkCrash(step, before, now);
                checkImageOf(disk, "after a crash in " + step.what);
                model.adopt(now);
                break;
            }
        }
        State shown = volume_test::snapshot(*vol);
        FUZZ_CHECK(shown == model.state,
                   "shown: " + fuzzing::listed(shown) + "\nmodel: " + fuzzing::listed(model.state));
    }
    vol.reset();
    checkImageOf(disk, "at the end");
    return 0;
}
