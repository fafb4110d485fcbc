// Helpers for volume tests: a whole volume's visible state as one value, and writing a
// version in one call.
#pragma once

#include <map>
#include <memory>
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

// Asks for up to 4096 bytes at a time from the offset reached so far, until a read yields nothing
// or fails. After a failure the bytes gathered before it are still returned, so the caller has to
// look at `error` to tell a short file from a broken one.
inline std::string readAll(volume::Volume& vol, const volume::Path& path, uint16_t number,
                           volume::Error& error) {
    std::string out;
    std::vector<uint8_t> buffer(4096);
    for (;;) {
        uint32_t count = 0;
        error = vol.read(path, number, out.size(), buffer, count);
        if (error != volume::Error::None || count == 0) return out;
        // Only `count` bytes count: the buffer keeps its full size, and its tail may hold bytes of
        // an earlier read.
        out.append(buffer.begin(), buffer.begin() + count);
    }
}

inline void collect(volume::Volume& vol, const volume::Path& dir, State& state) {
    std::vector<volume::EntryInfo> entries;
    if (vol.list(dir, entries) != volume::Error::None) return;
    for (const auto& e : entries) {
        volume::Path path = dir;
        path.push_back(e.name);
        if (e.directory) {
            state[volume::showPath(path) + "\\"] = Item{true, 0, e.time, e.date, {}, true};
            collect(vol, path, state);
            continue;
        }
        std::vector<volume::VersionInfo> versions;
        vol.versions(path, versions);
        for (const auto& v : versions) {
            Item item;
            item.status = v.status;
            item.time = v.time;
            item.date = v.date;
            volume::Error error;
            item.content = readAll(vol, path, v.number, error);
            item.readable = error == volume::Error::None;
            // Files have no item of their own, only their versions do, so a file without versions
            // does not show in the state.
            state[volume::showPath(path) + "[" + std::to_string(v.number) + "]"] = item;
        }
    }
}

inline State snapshot(volume::Volume& vol) {
    State state;
    // The key has no leading backslash and so cannot clash with a path. It is absent before
    // initialisation, which keeps a blank volume distinct from one with an empty label.
    if (vol.initialised()) state["label"] = Item{false, 0, 0, 0, vol.label().value_or(""), true};
    collect(vol, {}, state);
    return state;
}

// Writes `content` as a new version in writes of `chunk` bytes; commits when asked.
inline volume::Error writeVersion(volume::Volume& vol, const volume::Path& path,
                                  const std::string& content, size_t chunk = 1 << 20,
                                  bool commit = true, uint16_t time = 0x73c5,
                                  uint16_t date = 0x0e65) {
    std::unique_ptr<volume::VersionWriter> writer;
    volume::Error e = vol.createVersion(path, time, date, writer);
    if (e != volume::Error::None) return e;
    // `chunk` must be above zero, or `at` never advances. With 45 bytes and a chunk of 30 the
    // writes are 30 and 15 bytes; empty content makes no write at all.
    for (size_t at = 0; at < content.size(); at += chunk) {
        size_t n = std::min(chunk, content.size() - at);
        uint32_t written =
            writer->write({reinterpret_cast<const uint8_t*>(content.data()) + at, n}, e);
        if (e != volume::Error::None) return e;
        // A short write that reports no error is taken as a full volume.
        if (written != n) return volume::Error::Full;
    }
    return commit ? writer->commit() : volume::Error::None;
}

}  // namespace volume_test
