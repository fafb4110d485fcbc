// A drive held in memory, for the DOS services that only route to a drive: listings
// with chosen attributes, a volume label, device-control requests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pc/dos/dos_path.h"
#include "pc/drive.h"

namespace dos_test {

// Answers come from the public fields, which a test fills before the call; opened and controlCalls
// keep the requests in the order they arrived. No file is ever handed out.
class FakeDrive : public pc::Drive {
  public:
    // Directory text ("" for the root, "DIR\SUB") -> its entries.
    std::map<std::string, std::vector<pc::DirEntry>> directories{{"", {}}};
    // Empty means the volume has no label.
    std::optional<std::string> label;
    pc::FreeSpace space{4, 1000, 512, 2000};

    struct ControlCall {
        bool receive;
        pc::FarAddress packet;
        uint16_t length;
    };
    std::vector<ControlCall> controlCalls;
    pc::DosError controlAnswer = pc::DosError::None;
    std::vector<pc::DosPath> opened;

    // Makes the directory if it is new, but not its parents: adding to "A\B" alone leaves "A"
    // unknown to list() and isDirectory().
    void add(const std::string& directory, pc::DirEntry entry) {
        directories[directory].push_back(entry);
    }

    pc::DosResult<std::unique_ptr<pc::OpenFile>> open(const pc::DosPath& path, uint8_t) override {
        // Recorded before the refusal, so a test can see which path was routed here although the
        // open fails.
        opened.push_back(path);
        return {nullptr, pc::DosError::FileNotFound};
    }
    pc::DosResult<std::unique_ptr<pc::OpenFile>> create(const pc::DosPath& path,
                                                        uint16_t) override {
        opened.push_back(path);
        return {nullptr, pc::DosError::AccessDenied};
    }
    pc::DosResult<uint16_t> attributes(const pc::DosPath&) override {
        return {0, pc::DosError::FileNotFound};
    }
    pc::DosResult<std::vector<pc::DirEntry>> list(const pc::DosPath& directory) override {
        // The key is the exact directory text, so case matters. The root exists from the start and
        // lists as empty, while an unknown directory is PathNotFound.
        auto it = directories.find(pc::directoryText(directory));
        if (it == directories.end()) return {{}, pc::DosError::PathNotFound};
        return {it->second};
    }
    bool isDirectory(const pc::DosPath& path) override {
        return directories.count(pc::directoryText(path)) != 0;
    }
    std::optional<std::string> volumeLabel() override { return label; }
    pc::DosResult<pc::FreeSpace> freeSpace() override { return {space}; }
    pc::DosError deviceControl(bool receive, pc::FarAddress packet, uint16_t length) override {
        // Keeps the address of the packet, not its bytes.
        controlCalls.push_back({receive, packet, length});
        return controlAnswer;
    }
};

}  // namespace dos_test
