// The resident driver's core on the host: its primitives (driver_io.h) over an image
// held in memory, plain arrays for its tables and a 1 MiB memory for its callers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host_driver {

struct Machine {
    std::vector<uint8_t> image;
    std::vector<uint8_t> tables;
    std::vector<uint8_t> memory;            // 1 MiB once reset
    uint16_t time = 0x73C0, date = 0x0E65;  // 14:30:00, 5 March 1987
    uint16_t process = 0x1000;
    uint16_t dtaSegment = 0x1000, dtaOffset = 0x80;
    std::vector<bool> handlesInUse = std::vector<bool>(20);  // DOS's: 0 to 4 its own
    int syncs = 0;
    bool failWrites = false;
};

Machine& machine();
// A fresh machine with `image` as its image file (before any other use).
void reset(std::vector<uint8_t> image);

}  // namespace host_driver
