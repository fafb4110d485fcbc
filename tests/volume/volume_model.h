// Helpers for volume tests: a whole volume's visible state as one value, and writing a
// version in one call.
#pragma once

#include <charconv>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "volume/path_text.h"
#include "volume/volume.h"

namespace volume_test {

// Equality covers every member, so two states also differ when only a stamp or the readable flag
// does. Directories and the label keep status 0, which the scenario checks take as complete.
struct Item {
    bool directory = false;
    uint8_t status = 0;
    uint16_t time = 0, date = 0;
    std::string content;
    bool readable = true;  // false: reading the version reported corruption
    bool operator==(const Item&) const = default;
};

// Keys: "\D\" for a directory, "\D\A.TXT[2]" for a version.
using State = std::map<std::string, Item>;

// The keys of a directory and of a version, made in `key` (whose room is kept).
inline void setDirectoryKey(std::string& key, const volume::Path& path) {
    key.clear();
    volume::appendPath(key, path);
    key += '\\';
}
inline void setVersionKey(std::string& key, const volume::Path& path, uint16_t number) {
    key.clear();
    volume::appendPath(key, path);
    char digits[8];
    key += '[';
    key.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    key += ']';
}
inline std::string directoryKey(const volume::Path& path) {
    std::string key;
    setDirectoryKey(key, path);
    return key;
}
inline std::string versionKey(const volume::Path& path, uint16_t number) {
    std::string key;
    setVersionKey(key, path, number);
    return key;
}

// Reads a whole version into `content` in reads of `buffer`'s size; the error of the
// read that stopped it.
inline volume::Status readVersion(volume::Volume& vol, const volume::Path& path, uint16_t number,
                                  std::span<uint8_t> buffer, std::string& content) {
    content.clear();
    for (;;) {
        uint32_t count = 0;
        volume::Status error = vol.read(path, number, content.size(), buffer, count);
        if (error != volume::Code::Ok || count == 0) return error;
        content.append(reinterpret_cast<const char*>(buffer.data()), count);
    }
}

inline std::string readAll(volume::Volume& vol, const volume::Path& path, uint16_t number,
                           volume::Status& error) {
    std::string out;
    std::vector<uint8_t> buffer(4096);
    error = readVersion(vol, path, number, buffer, out);
    return out;
}

// Walks what a volume shows, calling `visit(key, item)` for the label, every directory
// and every version (its content read) in the order they are listed. The walker keeps
// its buffers from one walk to the next: walking a small volume again allocates nothing.
class Walker {
  public:
    template <typename Visit>
    void walk(volume::Volume& vol, Visit&& visit) {
        path_.clear();
        if (vol.initialised()) {
            item(false, 0, 0, 0).content = vol.label().value_or("");
            key_ = "label";
            visit(key_, item_);
        }
        walkDirectory(vol, 0, visit);
    }

  private:
    template <typename Visit>
    void walkDirectory(volume::Volume& vol, size_t depth, Visit& visit) {
        if (entries_.size() == depth) entries_.emplace_back();
        std::vector<volume::EntryInfo>& entries = entries_[depth];
        if (vol.list(path_, entries) != volume::Code::Ok) return;
        for (const auto& e : entries) {
            path_.push_back(e.name);
            if (e.directory) {
                setDirectoryKey(key_, path_);
                visit(key_, item(true, 0, e.time, e.date));
                walkDirectory(vol, depth + 1, visit);
            } else {
                (void)vol.versions(path_, versions_);
                for (const auto& v : versions_) {
                    Item& version = item(false, v.status, v.time, v.date);
                    version.readable = readVersion(vol, path_, v.number, buffer_,
                                                   version.content) == volume::Code::Ok;
                    setVersionKey(key_, path_, v.number);
                    visit(key_, version);
                }
            }
            path_.pop_back();
        }
    }
    // The item handed to the visitor, its content empty: its room is kept for the next.
    Item& item(bool directory, uint8_t status, uint16_t time, uint16_t date) {
        item_.directory = directory;
        item_.status = status;
        item_.time = time;
        item_.date = date;
        item_.content.clear();
        item_.readable = true;
        return item_;
    }

    volume::Path path_;
    std::string key_;
    std::deque<std::vector<volume::EntryInfo>> entries_;  // by depth; a deque keeps them put
    std::vector<volume::VersionInfo> versions_;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4096);
    Item item_;
};

inline State snapshot(volume::Volume& vol, Walker& walker) {
    State state;
    walker.walk(vol, [&](const std::string& key, const Item& item) { state[key] = item; });
    return state;
}
inline State snapshot(volume::Volume& vol) {
    Walker walker;
    return snapshot(vol, walker);
}

// Writes `content` as a new version in writes of `chunk` bytes; commits when asked.
inline volume::Status writeVersion(volume::Volume& vol, const volume::Path& path,
                                   const std::string& content, size_t chunk = 1 << 20,
                                   bool commit = true, uint16_t time = 0x73c5,
                                   uint16_t date = 0x0e65) {
    std::unique_ptr<volume::VersionWriter> writer;
    volume::Status e = vol.createVersion(path, time, date, writer);
    if (e != volume::Code::Ok) return e;
    for (size_t at = 0; at < content.size(); at += chunk) {
        size_t n = std::min(chunk, content.size() - at);
        uint32_t written =
            writer->write({reinterpret_cast<const uint8_t*>(content.data()) + at, n}, e);
        if (e != volume::Code::Ok) return e;
        if (written != n) return volume::Code::Full;
    }
    return commit ? writer->commit() : volume::Code::Ok;
}

}  // namespace volume_test
