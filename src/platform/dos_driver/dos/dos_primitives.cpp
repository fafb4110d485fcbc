// The core's primitives under DOS: the image file through the hooked DOS with the
// driver's own PSP made current (its handle is the driver's, so it outlives the
// programs that call it), table memory in the paragraphs after the driver, and the
// callers' memory by segment.
#include "platform/dos_driver/dos/dos_primitives.h"

#include "platform/dos_driver/dos/previous_dos.h"
#include "platform/dos_driver/driver_io.h"
#include "platform/dos_driver/volume_format.h"

namespace resident {

namespace {

// No handle until useImage supplies one together with the PSP that owns it; the image functions
// need both.
uint16_t imageHandle = 0xFFFF;
uint16_t ownProcess = 0;
uint32_t tableBase = 0;  // linear address of the tables

// DS and ES are set to the driver's segment, so a near address in DX points at the driver's own
// data and not the caller's.
Frame call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Frame f;
    f.ax = ax, f.bx = bx, f.cx = cx, f.dx = dx;
    asm("movw %%ds, %0" : "=r"(f.ds));
    f.es = f.ds;
    previousDos(&f);
    return f;
}

// Makes the driver's PSP current around an access to its image, and puts the caller's
// back.
class OwnProcess {
  public:
    // DOS looks a handle up in the current PSP's table, so the image handle means nothing under
    // the caller's. Function 51h returns the current PSP in BX and 50h sets it; no switch is made
    // if the driver's is already current.
    OwnProcess() : caller_(call(0x5100).bx) {
        if (caller_ != ownProcess) call(0x5000, ownProcess);
    }
    // Runs on every return path, including the early ones after a failed seek.
    ~OwnProcess() {
        if (caller_ != ownProcess) call(0x5000, caller_);
    }
    OwnProcess(const OwnProcess&) = delete;
    OwnProcess& operator=(const OwnProcess&) = delete;

  private:
    uint16_t caller_;
};

bool seekTo(uint32_t at) {
    // The position goes in CX:DX: 12345h is passed as CX = 1 and DX = 2345h.
    Frame f = call(0x4200, imageHandle, static_cast<uint16_t>(at >> 16), static_cast<uint16_t>(at));
    return !f.carry;
}

// ESI and EDI count in 32 bits and do not wrap at FFFFh, so offset plus bytes must stay within 64
// KiB on both sides. DS and ES are restored before the block ends because the compiler's code
// relies on them.
void farCopy(uint16_t toSegment, uint16_t toOffset, uint16_t fromSegment, uint16_t fromOffset,
             uint16_t bytes) {
    uint32_t si = fromOffset, di = toOffset, count = bytes;
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %w3, %%ds\n\tmovw %w4, %%es\n\t"
        "addr32 rep movsb\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(count)
        : "r"(fromSegment), "r"(toSegment)
        : "memory");
}

uint16_t ownSegment() {
    uint16_t s;
    asm("movw %%ds, %0" : "=r"(s));
    return s;
}

uint16_t near(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

void useImage(uint16_t handle, uint16_t process) {
    imageHandle = handle;
    ownProcess = process;
}

void placeTables(uint16_t segment) {
    tableBase = uint32_t{segment} << 4;
}

Frame dosCall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    return call(ax, bx, cx, dx);
}

bool imageRead(uint32_t at, void* into, uint16_t bytes) {
    OwnProcess own;
    if (!seekTo(at)) return false;
    Frame f = call(0x3F00, imageHandle, bytes, near(into));
    // DOS reports a read past the end as success with a smaller count in AX, so a short read has
    // to be tested for separately.
    return !f.carry && f.ax == bytes;
}

bool imageWrite(uint32_t at, const void* from, uint16_t bytes) {
    OwnProcess own;
    if (!seekTo(at)) return false;
    Frame f = call(0x4000, imageHandle, bytes, near(from));
    return !f.carry && f.ax == bytes;
}

uint32_t imageSize() {
    OwnProcess own;
    // Seeking 0 bytes from the end returns the size in DX:AX. This moves the file position, which
    // does no harm as reads, writes and cuts seek first. A failure gives 0, the same as an empty
    // file.
    Frame f = call(0x4202, imageHandle, 0, 0);
    return f.carry ? 0 : (uint32_t{f.dx} << 16) | f.ax;
}

bool imageCut(uint32_t at) {
    OwnProcess own;
    if (!seekTo(at)) return false;
    // A DOS write of 0 bytes sets the file's end at the current position.
    return !call(0x4000, imageHandle, 0, 0).carry;
}

bool imageSync() {
    OwnProcess own;
    // Closing a duplicate of the handle writes DOS's buffers and the directory entry out.
    Frame f = call(0x4500, imageHandle);
    if (f.carry) return false;
    return !call(0x3E00, f.ax).carry;
}

void tableLoad(uint32_t at, void* into, uint16_t bytes) {
    uint32_t linear = tableBase + at;
    // Splitting the linear address leaves an offset of at most 15: 23457h becomes segment 2345h,
    // offset 7. Tables can thus exceed 64 KiB in all while one copy stays within a segment.
    farCopy(ownSegment(), near(into), static_cast<uint16_t>(linear >> 4),
            static_cast<uint16_t>(linear & 15), bytes);
}

void tableStore(uint32_t at, const void* from, uint16_t bytes) {
    uint32_t linear = tableBase + at;
    farCopy(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15), ownSegment(),
            near(from), bytes);
}

void callerLoad(uint16_t segment, uint16_t offset, void* into, uint16_t bytes) {
    farCopy(ownSegment(), near(into), segment, offset, bytes);
}

void callerStore(uint16_t segment, uint16_t offset, const void* from, uint16_t bytes) {
    farCopy(segment, offset, ownSegment(), near(from), bytes);
}

// Opens the NUL device to obtain a handle in the current process's table; OwnProcess is not used,
// so that is the caller's. On failure handle holds the DOS error code.
bool reserveHandle(uint16_t& handle) {
    static const char kNull[] = "NUL";
    Frame f = call(0x3D02, 0, 0, near(kNull));
    handle = f.ax;
    return !f.carry;
}

void releaseHandle(uint16_t handle) {
    call(0x3E00, handle);
}

uint16_t callerProcess() {
    return call(0x5100).bx;
}

void callerDta(uint16_t& segment, uint16_t& offset) {
    // Function 2Fh returns the address in ES:BX, replacing the ES that call put in.
    Frame f = call(0x2F00);
    segment = f.es;
    offset = f.bx;
}

Stamp clockStamp() {
    Frame date = call(0x2A00);
    Frame time = call(0x2C00);
    Stamp s;
    // Function 2Ah gives the year in CX, the month in DH and the day in DL; 2Ch gives hour and
    // minute in CH and CL and seconds in DH.
    s.date = packDate(date.cx, date.dx >> 8, date.dx & 0xFF);
    s.time = packTime(time.cx >> 8, time.cx & 0xFF, time.dx >> 8);
    return s;
}

}  // namespace resident
