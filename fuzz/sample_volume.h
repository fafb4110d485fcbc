// Images for the harnesses and their seeds: the volume tests' scenario (every kind of
// record: label, directory, versions written in pieces, a shared copy, an incomplete
// version, erasures) stopped after a number of its steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/volume/fault_storage.h"
#include "tests/volume/scenario.h"

namespace fuzzing {

inline size_t scenarioLength() {
    return volume_test::scenarioSteps().size();
}

inline std::vector<uint8_t> scenarioImage(size_t steps) {
    auto disk = volume_test::blankDisk();
    volume::Status error;
    auto vol = volume_test::mountDisk(disk, error);
    auto all = volume_test::scenarioSteps();
    for (size_t i = 0; i < steps && i < all.size() && vol; ++i) (void)all[i].run(*vol);
    vol.reset();
    return disk->bytes;
}

// The scenario up to its first erasure: a labelled volume with a directory, a file of
// two versions, a shared copy and an incomplete version.
constexpr size_t kStepsBeforeErasure = 6;

// The keys of a volume's visible state, for a report.
inline std::string listed(const volume_test::State& state) {
    std::string out;
    for (const auto& [key, item] : state)
        out += key + (item.status ? "(I)" : "") + (item.readable ? " " : "(unreadable) ");
    return out;
}

}  // namespace fuzzing
