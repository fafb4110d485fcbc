// A test machine for PROMOTE: optical drives E: (and D:, when asked for) on fresh
// images, C: a temporary host directory, a clock that stands still, every INT 21h call
// the program makes recorded (and, when a test says so, one of them failed or a write
// cut short), message boxes answered by scripted keys with what they showed kept.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "control/request_state.h"
#include "optical/country_format.h"
#include "pc/arena.h"
#include "pc/bios/bios.h"
#include "pc/dos/clock.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/handlers.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/optical/optical_drive.h"
#include "screen/display.h"
#include "screen/transfer.h"
#include "support/file_storage.h"
#include "support/optical_drives.h"
#include "support/screen_text.h"
#include "support/start_screen.h"
#include "support/test_machine.h"
#include "volume/check.h"
#include "volume/volume.h"

namespace promote_test {

constexpr const char* kPressAnyKey = "Press any key to continue...";
// A message box reads its key with DOS's echo; a key without a character echoes nothing.
constexpr uint16_t kNoEchoKey = 0x5000;  // Down arrow

// The machine's clock: 14:05:30 on 7 March 1991.
const pc::DateTime kClock{1991, 3, 7, 14, 5, 30, 0};
constexpr uint16_t kClockDate = (11 << 9) | (3 << 5) | 7;
constexpr uint16_t kClockTime = (14 << 11) | (5 << 5) | 15;

// One INT 21h call: the registers going in, and what came back.
struct DosCall {
    uint16_t ax, bx, cx, dx, ds;
    bool carry;
    uint16_t result;   // AX on return
    std::string text;  // DS:DX as a text, for the calls that name a file
    // A shared-copy request (AX=4405h, request code 3) as it was sent.
    int keepDate = -1;
    std::string source, target;
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
};

using testing_support::rowText;

inline std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// `size` bytes that differ from version to version (`seed`) and from place to place.
inline std::string pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u ^ (seed * 2654435761u);
    for (char& c : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

class PromoteMachine : public testing_support::OpticalDrives {
  public:
    PromoteMachine() { std::filesystem::create_directory(hostC()); }

    // Settings applied to the next boot, after the fixture's own.
    std::function<void(pc::MachineConfig&)> configure;
    uint64_t capacity = 8 * 1024 * 1024;
    std::optional<uint64_t> secondDrive;  // capacity of D:, when there is one

    void boot(pc::DriverKind driver = pc::DriverKind::FileSystem) {
        pc::MachineConfig config;
        config.hostDrives['C'] = hostC().string();
        config.opticalDrives['E'] = pc::OpticalDriveConfig{image('E'), capacity};
        if (secondDrive)
            config.opticalDrives['D'] = pc::OpticalDriveConfig{image('D'), *secondDrive};
        config.driver = driver;
        config.fixedClock = kClock;
        if (configure) configure(config);
        testing_support::bootTestMachine(config);
        loadCountryFormat();
        testing_support::prepareStartScreen();
        resetRequestState();
        // Without the file system driver the drives are not the driver's to serve.
        for (char letter : {'E', 'D'}) {
            auto* optical =
                dynamic_cast<pc::optical::OpticalDrive*>(pc::machine().dos().drive(letter));
            if (!optical || !optical->volume().present()) continue;
            if (!optical->volume().store().initialised()) {
                EXPECT_EQ(
                    optical->volume().store().initialise(std::string("VOL") + letter, 0, 0x21),
                    volume::Code::Ok);
                optical->volume().changed();
            }
        }
        traceDos();
        keysOnWait({});
    }

    std::filesystem::path hostC() const { return directory() / "c"; }

    // ---- The volumes ----

    // A complete new version of `file` on drive `letter`, written through the drive.
    void put(std::vector<std::string> file, const std::string& bytes, uint16_t time, uint16_t date,
             char letter = 'E') {
        write(std::move(file), bytes, time, date, true, letter);
    }
    void makeDirectory(std::vector<std::string> path, char letter = 'E') {
        OpticalDrives::makeDirectory(std::move(path), 0, 0x21, letter);
    }
    // The bytes of a version ("[n]", "[.]" or ""), read through the drive.
    std::string read(std::vector<std::string> file, std::string suffix = "", char letter = 'E') {
        pc::DosError error = pc::DosError::None;
        std::string bytes = OpticalDrives::read(std::move(file), std::move(suffix), &error, letter);
        return error == pc::DosError::None ? bytes : "(cannot be opened)";
    }
    std::string hostFile(const std::string& name) {
        std::ifstream in(hostC() / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The host tool's check of an image, on a machine booted afresh without it.
    volume::CheckReport check(char letter = 'E') {
        testing_support::bootTestMachine({});
        auto storage = testing_support::fileStorage(image(letter), false, true);
        EXPECT_TRUE(storage);
        return storage ? volume::checkImage(*storage) : volume::CheckReport{};
    }

    // ---- Running PROMOTE ----

    // The command line `PROMOTE words...` (upper-cased as start-up does): 1 when promoteFile
    // ran. The calls, boxes and keys of earlier runs are forgotten first.
    int promote(const std::vector<std::string>& words) {
        std::vector<std::string> arguments{"P:\\UTIL7D40", "PROMOTE"};
        for (std::string w : words) {
            for (char& c : w) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            arguments.push_back(w);
        }
        std::vector<char*> pointers;
        for (std::string& a : arguments) pointers.push_back(a.data());
        resetRequestState();
        calls.clear();
        boxes.clear();
        boxOpenHandles.clear();
        boxHeapWhole.clear();
        return parseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    }

    // ---- INT 21h ----

    std::vector<DosCall> calls;
    // The `nth` call with this AH (from 1) fails with `code`, and the extended error that
    // follows tells `code`. The call is not made, or, `afterTheCall`, made and then failed
    // (a close that frees its handle whatever else went wrong).
    void failCall(uint8_t ah, int nth, uint16_t code, bool afterTheCall = false) {
        failAh_ = ah;
        failNth_ = nth;
        failCode_ = code;
        failAfter_ = afterTheCall;
    }
    // The `nth` write (AH=40h, from 1) reaches DOS with only `bytes` of its bytes, and so
    // comes back short without an error, as a drive that ran out of room answers.
    void shortenWrite(int nth, uint16_t bytes) {
        shortNth_ = nth;
        shortBytes_ = bytes;
    }
    // The calls with this AH (and AL, when given).
    std::vector<DosCall> callsOf(uint8_t ah, int al = -1) const {
        std::vector<DosCall> out;
        for (const DosCall& c : calls)
            if (c.ah() == ah && (al < 0 || (c.ax & 0xFF) == al)) out.push_back(c);
        return out;
    }
    // The AX values of the file calls in order (3Ch to 42h, 57h, 44h), with their handle
    // as "3E00:5" for a close of handle 5; for reading the order of a copy.
    std::vector<std::string> fileCallOrder() const {
        std::vector<std::string> out;
        for (const DosCall& c : calls) {
            uint8_t ah = c.ah();
            if (!(ah >= 0x3C && ah <= 0x42) && ah != 0x57 && ah != 0x44) continue;
            char text[32];
            std::snprintf(text, sizeof text, "%02X%s", ah,
                          ah == 0x3E || ah == 0x57 ? (":" + std::to_string(c.bx)).c_str() : "");
            out.push_back(text);
        }
        return out;
    }
    // Handles left open beyond the five standard ones.
    int openHandles() {
        int open = 0;
        for (uint16_t h = 5; h < pc::HandleTable::kHandles; ++h)
            if (pc::machine().dos().state().handles.get(h)) ++open;
        return open;
    }
    // The heap is whole again: nothing of a copy buffer is still taken.
    bool heapWhole() {
        return pc::machine().arena().largestFree() == pc::machine().arena().capacity();
    }

    // ---- Keys and boxes ----

    // Keys given one at a time, only when the program waits for one. At each wait the
    // screen buffer is kept; with no key left, a wait ends the program.
    void keysOnWait(const std::vector<uint16_t>& keys) {
        waitKeys_.assign(keys.begin(), keys.end());
        screenAtWait.clear();
        boxes.clear();
        boxOpenHandles.clear();
        boxHeapWhole.clear();
        pc::machine().keyboard().setSource([this](bool wait) {
            if (!wait || waitKeys_.empty()) return false;
            std::vector<uint16_t> cells(ScreenBuffer, ScreenBuffer + kScreenCells);
            screenAtWait.push_back(cells);
            if (rowText(cells, 2).find(kPressAnyKey) != std::string::npos) {
                std::string text = rowText(cells, 1);  // between the frame's sides
                boxes.push_back(trimmed(text.substr(1, std::min<size_t>(text.size(), 79) - 1)));
                boxOpenHandles.push_back(openHandles());
                boxHeapWhole.push_back(heapWhole());
            }
            pc::machine().keyboard().push(waitKeys_.front());
            waitKeys_.pop_front();
            return true;
        });
    }
    // As many no-echo keys as message boxes a run may show.
    void answerBoxes(int count = 4) { keysOnWait(std::vector<uint16_t>(count, kNoEchoKey)); }
    size_t keysLeft() const { return waitKeys_.size(); }
    std::vector<std::vector<uint16_t>> screenAtWait;
    std::vector<std::string> boxes;   // the text of each message box shown, in order
    std::vector<int> boxOpenHandles;  // files open while each box was shown
    std::vector<bool> boxHeapWhole;   // whether the heap was whole while each box was shown

  private:
    void traceDos() {
        pc::FarAddress original = pc::getVector(0x21);
        const pc::Handler* found = pc::machine().handlers().at(original);
        ASSERT_NE(found, nullptr);
        pc::Handler dos = *found;
        pc::setVector(0x21, pc::machine().handlers().add([this, dos](pc::Cpu& cpu) {
            DosCall c{cpu.ax, cpu.bx, cpu.cx, cpu.dx, cpu.ds, false, 0, {}, -1, {}, {}};
            uint8_t ah = c.ah();
            if (ah == 0x3C || ah == 0x3D) c.text = textAt(cpu.ds, cpu.dx);
            if (cpu.ax == 0x4405) {
                const uint8_t* p = pc::memory().at({cpu.dx, cpu.ds}, 10);
                if (p && p[0] == 3) {
                    c.keepDate = p[1];
                    c.source = textAt(pc::le16(p + 4), pc::le16(p + 2));
                    c.target = textAt(pc::le16(p + 8), pc::le16(p + 6));
                }
            }
            if (ah == 0x59 && injected_) {
                cpu.ax = *injected_;
                injected_.reset();
            } else if (ah == failAh_ && --failNth_ == 0) {
                if (failAfter_) dos(cpu);
                cpu.carry = true;
                cpu.ax = failCode_;
                injected_ = failCode_;
                failAh_ = 0;
            } else {
                if (ah == 0x40 && shortNth_ > 0 && --shortNth_ == 0) cpu.cx = shortBytes_;
                dos(cpu);
            }
            c.carry = cpu.carry;
            c.result = cpu.ax;
            calls.push_back(c);
        }));
    }
    static std::string textAt(uint16_t segment, uint16_t offset) {
        const char* p = reinterpret_cast<const char*>(pc::memory().at({offset, segment}, 1));
        return p ? std::string(p, strnlen(p, 200)) : std::string();
    }

    std::deque<uint16_t> waitKeys_;
    uint8_t failAh_ = 0;
    int failNth_ = 0;
    uint16_t failCode_ = 0;
    bool failAfter_ = false;
    int shortNth_ = 0;
    uint16_t shortBytes_ = 0;
    std::optional<uint16_t> injected_;
};

}  // namespace promote_test
