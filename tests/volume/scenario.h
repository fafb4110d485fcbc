// A small history of operations touching every kind of record, run against a disk, with
// the volume's visible state after each step: the yardstick for the damage tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"

namespace volume_test {

struct Step {
    const char* what;
    std::function<volume::Status(volume::Volume&)> run;
};

inline std::string text(char c, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(c + i % 20);
    return s;
}

inline std::vector<Step> scenarioSteps() {
    using volume::Code;
    using volume::Status;
    return {
        {"initialise", [](volume::Volume& v) { return v.initialise("DEMO", 1, 2); }},
        {"mkdir D", [](volume::Volume& v) { return v.makeDirectory({"D"}, 3, 4); }},
        {"put A v1",
         [](volume::Volume& v) {
             return writeVersion(v, {"D", "A.TXT"}, text('a', 60), 20);
         }},
        {"put A v2",
         [](volume::Volume& v) {
             return writeVersion(v, {"D", "A.TXT"}, text('A', 45), 30);
         }},
        {"share A v1 to B",
         [](volume::Volume& v) {
             return v.shareVersion({"D", "A.TXT"}, 1, {"B.TXT"}, std::nullopt);
         }},
        {"incomplete C",
         [](volume::Volume& v) { return writeVersion(v, {"C.TXT"}, text('c', 50), 25, false); }},
        {"erase A latest",
         [](volume::Volume& v) {
             return v.eradicate({"D", "A.TXT"}, false);
         }},
        {"put E", [](volume::Volume& v) { return writeVersion(v, {"E.TXT"}, text('e', 33), 33); }},
        {"erase A all",
         [](volume::Volume& v) {
             return v.eradicate({"D", "A.TXT"}, true);
         }},
        {"erase B all", [](volume::Volume& v) { return v.eradicate({"B.TXT"}, true); }},
    };
}

struct History {
    std::shared_ptr<Disk> disk;
    std::vector<State> states;   // [i]: after the first i steps
    std::vector<uint64_t> ends;  // [i]: image size after the first i steps
};

// Runs the steps on `disk` until one fails; returns how many succeeded.
inline size_t runSteps(const std::shared_ptr<Disk>& disk, std::vector<State>* states = nullptr,
                       std::vector<uint64_t>* ends = nullptr) {
    volume::Status error;
    auto vol = mountDisk(disk, error);
    if (!vol) return 0;
    auto steps = scenarioSteps();
    if (states) states->push_back(snapshot(*vol));
    if (ends) ends->push_back(disk->bytes.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].run(*vol) != volume::Code::Ok) return i;
        if (states) states->push_back(snapshot(*vol));
        if (ends) ends->push_back(disk->bytes.size());
    }
    return steps.size();
}

inline const History& history() {
    static const History h = [] {
        History out;
        out.disk = blankDisk();
        size_t done = runSteps(out.disk, &out.states, &out.ends);
        EXPECT_EQ(done, scenarioSteps().size());
        return out;
    }();
    return h;
}

// The state must lie between two consecutive steps: everything of `before` is there
// unless `after` dropped it, and anything new is `after`'s, complete and whole, or
// still incomplete with a prefix of its bytes.
inline void expectBetween(const State& now, const State& before, const State& after,
                          const std::string& where) {
    for (const auto& [key, item] : before) {
        auto it = now.find(key);
        if (it == now.end()) {
            EXPECT_FALSE(after.count(key)) << where << ": lost " << key;
        } else if (item.status != 0 && it->second.status != 0) {
            // An unfinished version promises only a prefix: bytes a writer still gathered
            // when the process died never reached the image.
            EXPECT_EQ(item.content.compare(0, it->second.content.size(), it->second.content), 0)
                << where << ": " << key << " holds bytes never written";
        } else {
            EXPECT_EQ(it->second, item) << where << ": changed " << key;
        }
    }
    for (const auto& [key, item] : now) {
        if (before.count(key)) continue;
        auto it = after.find(key);
        if (it == after.end()) {
            ADD_FAILURE() << where << ": unexpected " << key;
            continue;
        }
        if (item == it->second) continue;
        EXPECT_NE(item.status, 0) << where << ": " << key << " taken for whole";
        EXPECT_TRUE(item.readable) << where << ": " << key;
        EXPECT_EQ(it->second.content.compare(0, item.content.size(), item.content), 0)
            << where << ": " << key << " holds bytes never written";
    }
}

// For a damaged volume served read-only: whatever it shows is true to some point of the
// history; a complete version is whole, an incomplete one holds a prefix.
inline void expectTruthful(const State& now, const History& h, const std::string& where) {
    State truth;
    for (const State& s : h.states)
        for (const auto& [key, item] : s) truth.emplace(key, item);
    for (const auto& [key, item] : now) {
        auto it = truth.find(key);
        if (it == truth.end()) {
            ADD_FAILURE() << where << ": unexpected " << key;
            continue;
        }
        if (!item.readable) continue;  // reported as damaged, not served
        if (item.status == 0 && it->second.status == 0)
            EXPECT_EQ(item.content, it->second.content) << where << ": " << key;
        else
            EXPECT_EQ(it->second.content.compare(0, item.content.size(), item.content), 0)
                << where << ": " << key;
    }
}

}  // namespace volume_test
