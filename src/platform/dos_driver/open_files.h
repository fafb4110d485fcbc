// The drive's open files: versions being read and versions being written, each behind
// a DOS handle of the program that opened it.
#pragma once

#include <cstdint>

#include "platform/dos_driver/dos_errors.h"

namespace resident {

struct OpenFile {
    uint16_t process = 0;  // 0: the slot is free
    uint16_t handle = 0;
    uint16_t version = 0;
    uint8_t writer = 0;
    uint8_t withdrawn = 0;  // a writer that will never be completed
    uint8_t stampDue = 0;   // stamped with the clock when closed
    uint16_t time = 0, date = 0;
    uint32_t position = 0;
    uint32_t size = 0;  // writer: bytes written
    // Reader: the data record the last read reached, where it starts in the version's
    // bytes, and whether its payload verified.
    uint32_t recordAt = 0, recordStart = 0;
    uint8_t recordVerified = 0;
};

constexpr uint16_t kMaxOpenFiles = 8;

OpenFile* findOpenFile(uint16_t process, uint16_t handle);
OpenFile* freeOpenFile();

DosError readFile(OpenFile& file, uint16_t segment, uint16_t offset, uint16_t count,
                  uint16_t& done);
DosError writeFile(OpenFile& file, uint16_t segment, uint16_t offset, uint16_t count,
                   uint16_t& done);
// whence 0 start, 1 current, 2 end; the new position.
DosError seekFile(OpenFile& file, uint8_t whence, int32_t offset, uint32_t& position);
DosError closeFile(OpenFile& file);

}  // namespace resident
