// The optical drives of a test machine, on images in a temporary directory ("e.img" for
// E:): the drive of the booted machine, and versions put on it and read back through it
// as a program's calls reach it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine.h"
#include "pc/optical/optical_drive.h"
#include "support/optical_files.h"
#include "support/test_machine.h"
#include "volume/volume.h"

namespace testing_support {

class OpticalDrives {
  public:
    const std::filesystem::path& directory() const { return dir_.path(); }
    std::string image(char letter = 'E') const {
        const char name[] = {static_cast<char>(std::tolower(static_cast<unsigned char>(letter))),
                             '\0'};
        return (dir_.path() / (std::string(name) + ".img")).string();
    }

    // Drive `letter` of the booted machine; a failed test when it is not an optical drive.
    static pc::optical::OpticalDrive& drive(char letter = 'E') {
        auto* d = dynamic_cast<pc::optical::OpticalDrive*>(pc::machine().dos().drive(letter));
        if (!d) {
            ADD_FAILURE() << letter << ": is no optical drive";
            throw std::runtime_error("no optical drive");
        }
        return *d;
    }
    static volume::Volume& store(char letter = 'E') { return drive(letter).volume().store(); }

    void makeDirectory(std::vector<std::string> path, uint16_t time = 0, uint16_t date = 0x21,
                       char letter = 'E') {
        ASSERT_EQ(store(letter).makeDirectory(path, time, date), volume::Code::Ok);
        drive(letter).volume().changed();
    }
    // A new version of `file` written through the drive: closed (complete), or left open
    // (incomplete) until the machine goes.
    void write(std::vector<std::string> file, std::string_view bytes, uint16_t time, uint16_t date,
               bool close = true, char letter = 'E') {
        auto open = writeVersion(drive(letter), std::move(file), bytes, time, date, close);
        if (open) open_.push_back(std::move(open));
    }
    // The bytes of a version ("[n]", "[.]" or ""), read through the drive; "" when it
    // cannot be opened, with the open's error in `error`.
    static std::string read(std::vector<std::string> file, std::string suffix = "",
                            pc::DosError* error = nullptr, char letter = 'E') {
        auto opened = drive(letter).open(pc::DosPath{std::move(file), std::move(suffix)}, 0);
        if (error) *error = opened.error;
        if (!opened.ok()) return {};
        std::string out;
        std::vector<uint8_t> buffer(65536);
        for (;;) {
            auto r = opened.value->read(buffer);
            if (!r.ok() || r.value == 0) break;
            out.append(reinterpret_cast<char*>(buffer.data()), r.value);
        }
        opened.value->close();
        return out;
    }
    // Live versions, newest first.
    static std::vector<volume::VersionInfo> versions(std::vector<std::string> file,
                                                     char letter = 'E') {
        std::vector<volume::VersionInfo> v;
        (void)store(letter).versions(file, v);
        return v;
    }

  private:
    TempDir dir_;
    std::vector<std::unique_ptr<pc::OpenFile>> open_;
};

}  // namespace testing_support
