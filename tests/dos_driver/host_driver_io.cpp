#include "dos_driver/host_driver_io.h"

#include <cstring>

#include "platform/dos_driver/dos_service.h"
#include "platform/dos_driver/driver_io.h"

namespace host_driver {

namespace {
Machine current;
}  // namespace

Machine& machine() {
    return current;
}

void reset(std::vector<uint8_t> image) {
    // The handles a test left open are closed on the image it leaves behind, so that none
    // of them answers for a handle of the next.
    resident::closeFilesOf(current.process);
    // The tables and the callers' memory are filled again where they are, not made anew:
    // a fuzz run resets the machine for every input, and two fresh mebibytes an input
    // were most of its time.
    std::vector<uint8_t> tables = std::move(current.tables);
    std::vector<uint8_t> memory = std::move(current.memory);
    current = Machine{};
    current.image = std::move(image);
    tables.assign(1u << 20, 0xCC);
    memory.assign(1u << 20, 0);
    current.tables = std::move(tables);
    current.memory = std::move(memory);
}

}  // namespace host_driver

namespace resident {

using host_driver::current;

bool imageRead(uint32_t at, void* into, uint16_t bytes) {
    if (at > current.image.size() || current.image.size() - at < bytes) return false;
    std::memcpy(into, current.image.data() + at, bytes);
    return true;
}

bool imageWrite(uint32_t at, const void* from, uint16_t bytes) {
    if (current.failWrites) return false;
    if (current.image.size() < size_t{at} + bytes) current.image.resize(size_t{at} + bytes, 0);
    std::memcpy(current.image.data() + at, from, bytes);
    return true;
}

uint32_t imageSize() {
    return static_cast<uint32_t>(current.image.size());
}

bool imageCut(uint32_t at) {
    if (current.failWrites) return false;
    current.image.resize(at);
    return true;
}

bool imageSync() {
    ++current.syncs;
    return !current.failWrites;
}

void tableLoad(uint32_t at, void* into, uint16_t bytes) {
    if (current.tables.size() < size_t{at} + bytes) current.tables.resize(size_t{at} + bytes, 0xCC);
    std::memcpy(into, current.tables.data() + at, bytes);
}

void tableStore(uint32_t at, const void* from, uint16_t bytes) {
    if (current.tables.size() < size_t{at} + bytes) current.tables.resize(size_t{at} + bytes, 0xCC);
    std::memcpy(current.tables.data() + at, from, bytes);
}

void callerLoad(uint16_t segment, uint16_t offset, void* into, uint16_t bytes) {
    auto* to = static_cast<uint8_t*>(into);
    for (uint16_t i = 0; i < bytes; ++i)
        to[i] =
            current
                .memory[((uint32_t{segment} << 4) + static_cast<uint16_t>(offset + i)) & 0xFFFFF];
}

void callerStore(uint16_t segment, uint16_t offset, const void* from, uint16_t bytes) {
    const auto* in = static_cast<const uint8_t*>(from);
    for (uint16_t i = 0; i < bytes; ++i)
        current.memory[((uint32_t{segment} << 4) + static_cast<uint16_t>(offset + i)) & 0xFFFFF] =
            in[i];
}

// The lowest free handle, as DOS gives them: a closed handle's number comes back.
bool reserveHandle(uint16_t& handle) {
    for (handle = 5; handle < current.handlesInUse.size(); ++handle) {
        if (current.handlesInUse[handle]) continue;
        current.handlesInUse[handle] = true;
        return true;
    }
    return false;
}

void releaseHandle(uint16_t handle) {
    if (handle < current.handlesInUse.size()) current.handlesInUse[handle] = false;
}

uint16_t callerProcess() {
    return current.process;
}

void callerDta(uint16_t& segment, uint16_t& offset) {
    segment = current.dtaSegment;
    offset = current.dtaOffset;
}

Stamp clockStamp() {
    return {current.time, current.date};
}

}  // namespace resident
