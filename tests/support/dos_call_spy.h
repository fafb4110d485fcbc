// Stands in front of DOS (interrupt 21h) in the emulated PC: keeps every device-control
// request exactly as the program sent it, and may answer chosen calls itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/handlers.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace testing_support {

// One INT 21h AX=4404h/4405h call: its registers, the packet's bytes as they stood
// when DOS got them, and the carry DOS answered with.
struct DeviceControlCall {
    uint16_t ax = 0;
    uint8_t drive = 0;    // BL
    uint16_t length = 0;  // CX
    std::vector<uint8_t> packet;
    bool failed = false;
};

class DosCallSpy {
  public:
    // Install after the machine has booted; a new boot removes it.
    DosCallSpy() {
        dos_ = pc::getVector(0x21);
        pc::setVector(0x21, pc::machine().handlers().add([this](pc::Cpu& cpu) { call(cpu); }));
    }
    ~DosCallSpy() {
        if (pc::machineBooted()) pc::setVector(0x21, dos_);
    }
    DosCallSpy(const DosCallSpy&) = delete;
    DosCallSpy& operator=(const DosCallSpy&) = delete;

    // Runs before DOS on every call; when it returns true the call is answered and DOS
    // never sees it.
    std::function<bool(pc::Cpu&)> answer;
    // Runs when a device-control request reaches DOS, before DOS carries it out.
    std::function<void(const DeviceControlCall&)> onDeviceControl;

    std::vector<DeviceControlCall> deviceControls;
    std::vector<uint16_t> functions;  // AX of every call, in order

    // The NUL-terminated text at the far pointer stored at `at` in a packet.
    static std::string textAt(const uint8_t* at) {
        pc::FarAddress where{static_cast<uint16_t>(at[0] | at[1] << 8),
                             static_cast<uint16_t>(at[2] | at[3] << 8)};
        std::string text;
        for (uint32_t lin = pc::linearOf(where); pc::memory().read8(lin) != 0; ++lin)
            text += static_cast<char>(pc::memory().read8(lin));
        return text;
    }

  private:
    void call(pc::Cpu& cpu) {
        functions.push_back(cpu.ax);
        if (answer && answer(cpu)) return;
        const bool control = cpu.ax == 0x4404 || cpu.ax == 0x4405;
        DeviceControlCall seen;
        if (control) {
            seen.ax = cpu.ax;
            seen.drive = cpu.bl();
            seen.length = cpu.cx;
            const uint8_t* bytes = pc::memory().at({cpu.dx, cpu.ds}, cpu.cx);
            if (bytes) seen.packet.assign(bytes, bytes + cpu.cx);
            if (onDeviceControl) onDeviceControl(seen);
        }
        const pc::Handler* dos = pc::machine().handlers().at(dos_);
        if (dos) (*dos)(cpu);
        if (control) {
            seen.failed = cpu.carry;
            deviceControls.push_back(std::move(seen));
        }
    }

    pc::FarAddress dos_;
};

}  // namespace testing_support
