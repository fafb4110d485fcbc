// The program's file handles: 20 of them as in a DOS process, 0 to 4 open on the
// standard devices at start. The lowest free number is given out first.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pc/drive.h"

namespace pc {

enum class Device : uint8_t {
    File,
    Console,  // CON: keyboard in, the console sink out
    Null,     // NUL, AUX, PRN: writes vanish, reads give nothing
};

struct OpenHandle {
    Device device = Device::File;
    std::unique_ptr<OpenFile> file;
    uint8_t access = 2;     // 0 read, 1 write, 2 both
    bool stampDue = false;  // written or created since its date and time were last set
};

class HandleTable {
  public:
    static constexpr uint16_t kHandles = 20;
    HandleTable();

    // The new handle's number, or TooManyOpenFiles.
    DosResult<uint16_t> add(std::unique_ptr<OpenHandle> handle);
    OpenHandle* get(uint16_t handle);
    // Takes the handle out of the table (nullptr when it was not open).
    std::unique_ptr<OpenHandle> take(uint16_t handle);

  private:
    std::array<std::unique_ptr<OpenHandle>, kHandles> slots_;
};

}  // namespace pc
