// Entries by the ids the records give them, for a walk of a whole chain: a sound chain
// gives ids in order (0 or 1, 2, 3, ...), so they lie in a table by id, without a node or
// hash of their own; an id out of that order (a damaged or hostile chain) goes to a map
// beside it, so that no id can make the table large.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "volume/blocks.h"

namespace volume {

template <typename T>
class IdTable {
  public:
    T* find(uint32_t id) {
        if (id < dense_.size() && present_[id]) return &dense_[id];
        auto it = sparse_.find(id);
        return it == sparse_.end() ? nullptr : &it->second;
    }
    const T* find(uint32_t id) const { return const_cast<IdTable*>(this)->find(id); }
    bool contains(uint32_t id) const { return find(id) != nullptr; }

    // Puts `value` under `id`, replacing what was there.
    T& put(uint32_t id, T value) {
        if (auto it = sparse_.find(id); it != sparse_.end()) return it->second = std::move(value);
        // A few ids skipped are still the table's (a chain's first id may be 1).
        while (id > dense_.size() && id - dense_.size() <= kSkippable) {
            dense_.emplace_back();
            present_.push_back(false);
        }
        if (id == dense_.size()) {
            dense_.emplace_back();
            present_.push_back(false);
        }
        if (id >= dense_.size()) return sparse_.emplace(id, std::move(value)).first->second;
        present_[id] = true;
        return dense_[id] = std::move(value);
    }

  private:
    static constexpr uint32_t kSkippable = 4;
    Blocks<T> dense_;
    std::vector<bool> present_;
    std::unordered_map<uint32_t, T> sparse_;
};

}  // namespace volume
