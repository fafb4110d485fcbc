// The run-time library on top of DOS: every facility goes through INT 21h with
// register images, as a DOS C library does; only the heap is the PC's arena directly.
#include "platform/runtime.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/arena.h"
#include "pc/dos/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "platform/data_segment.h"
#include "platform/far_memory.h"
#include "platform/print_to.h"
#include "platform/registers.h"

namespace platform {

namespace {

constexpr unsigned kTransferBytes = 512;
constexpr unsigned kPathBytes = 128;
constexpr uint16_t kLargestDosTransfer = 0xFFF0;

// DOS sees only the PC's memory: host texts and buffers pass through these records.
struct TransferBuffer {
    uint8_t bytes[kTransferBytes];
};
struct PathBuffer {
    char text[kPathBytes];
};
struct DirectoryBuffer {
    char text[64];
};

Registers dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t si = 0) {
    Registers in, out;
    in.ax = ax, in.bx = bx, in.cx = cx, in.dx = dx, in.si = si;
    callInterrupt(0x21, in, out);
    return out;
}

// INT 21h with DS:DX = `buffer`.
Registers dosWithBuffer(uint16_t ax, uint16_t bx, uint16_t cx, FarAddress buffer) {
    Registers in, out;
    in.ax = ax, in.bx = bx, in.cx = cx, in.dx = buffer.offset;
    SegmentRegisters segments = currentSegments();
    segments.ds = buffer.segment;
    callInterrupt(0x21, in, out, segments);
    return out;
}

// `path` copied into the data segment; a null address when it does not fit.
FarAddress dosPath(const char* path) {
    PathBuffer& buffer = dosRecord<PathBuffer>();
    size_t length = std::strlen(path);
    if (length >= kPathBytes) return {};
    std::memcpy(buffer.text, path, length + 1);
    return farOf(buffer.text);
}

// The far address of `bytes` bytes at `p` when they lie in the PC's memory within one
// segment, else null.
FarAddress directAddress(const void* p, unsigned bytes) {
    FarAddress a = farOf(p);
    if (isNull(a) || uint32_t{a.offset} + bytes > 0x10000) return {};
    return a;
}

// Standard output's buffer. Lives in the data segment, so a new machine starts it
// afresh (empty, handle 1 not yet asked about).
constexpr unsigned kOutBufferBytes = 4096;
struct OutBuffer {
    enum : uint8_t { Unknown, Device, Buffered };
    uint8_t kind;
    uint8_t flushing;
    uint16_t used;
    uint8_t bytes[kOutBufferBytes];
};

// IOCTL 4400h: is handle 1 a character device (bit 7 of DX)? A file or a pipe is
// buffered; a device, or a DOS too old to say, gets every byte at once.
uint8_t outputKind() {
    OutBuffer& b = dosRecord<OutBuffer>();
    if (b.kind == OutBuffer::Unknown) {
        Registers r = dos(0x4400, 1);
        b.kind = !r.carry && !(r.dx & 0x80) ? OutBuffer::Buffered : OutBuffer::Device;
    }
    return b.kind;
}

void putOut(const char* text, unsigned length) {
    if (outputKind() == OutBuffer::Device) {
        writeHandle(1, text, length);
        return;
    }
    OutBuffer& b = dosRecord<OutBuffer>();
    if (b.used + length > kOutBufferBytes) flushOut();
    if (length >= kOutBufferBytes) {
        writeHandle(1, text, length);
        return;
    }
    std::memcpy(b.bytes + b.used, text, length);
    b.used = static_cast<uint16_t>(b.used + length);
}

}  // namespace

int printTo(int handle, const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    char small[256];
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return length;
    std::string large;
    const char* text = small;
    if (static_cast<size_t>(length) >= sizeof small) {
        large.assign(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(large.data(), large.size(), format, arguments);
        text = large.data();
    }
    if (handle == 1)
        putOut(text, static_cast<unsigned>(length));
    else
        writeHandle(handle, text, static_cast<unsigned>(length));
    return length;
}

void flushOut() {
    OutBuffer& b = dosRecord<OutBuffer>();
    if (b.used == 0 || b.flushing) return;
    b.flushing = 1;
    unsigned used = b.used;
    b.used = 0;
    writeHandle(1, b.bytes, used);
    b.flushing = 0;
}

void writeOut(const char* text, unsigned length) {
    putOut(text, length);
}
void writeErr(const char* text, unsigned length) {
    writeHandle(2, text, length);
}

int formatText(char* buffer, unsigned size, const char* format, ...) {
    if (size == 0) return 0;
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    if (n < 0) buffer[0] = '\0';
    return n;
}

int openHandle(const char* path, int mode) {
    FarAddress name = dosPath(path);
    if (isNull(name)) return -1;
    Registers r = dosWithBuffer(makeWord(0x3D, static_cast<uint8_t>(mode)), 0, 0, name);
    return r.carry ? -1 : r.ax;
}

int createHandle(const char* path, uint16_t attributes) {
    FarAddress name = dosPath(path);
    if (isNull(name)) return -1;
    Registers r = dosWithBuffer(0x3C00, 0, attributes, name);
    return r.carry ? -1 : r.ax;
}

int readHandle(int handle, void* buffer, unsigned bytes) {
    auto* out = static_cast<uint8_t*>(buffer);
    unsigned done = 0;
    while (done < bytes) {
        unsigned chunk = bytes - done;
        FarAddress direct =
            directAddress(out + done, std::min<unsigned>(chunk, kLargestDosTransfer));
        if (isNull(direct)) chunk = std::min(chunk, kTransferBytes);
        chunk = std::min<unsigned>(chunk, kLargestDosTransfer);
        FarAddress target = isNull(direct) ? farOf(dosRecord<TransferBuffer>().bytes) : direct;
        Registers r = dosWithBuffer(0x3F00, static_cast<uint16_t>(handle),
                                    static_cast<uint16_t>(chunk), target);
        if (r.carry) return done ? static_cast<int>(done) : -1;
        if (isNull(direct)) std::memcpy(out + done, dosRecord<TransferBuffer>().bytes, r.ax);
        done += r.ax;
        if (r.ax < chunk) break;  // the end of the file, or the end of a typed line
    }
    return static_cast<int>(done);
}

int writeHandle(int handle, const void* buffer, unsigned bytes) {
    if (handle == 1 || handle == 2) flushOut();  // what was gathered comes first
    const auto* in = static_cast<const uint8_t*>(buffer);
    unsigned done = 0;
    while (done < bytes) {
        unsigned chunk = bytes - done;
        FarAddress direct =
            directAddress(in + done, std::min<unsigned>(chunk, kLargestDosTransfer));
        if (isNull(direct)) {
            chunk = std::min(chunk, kTransferBytes);
            std::memcpy(dosRecord<TransferBuffer>().bytes, in + done, chunk);
        }
        chunk = std::min<unsigned>(chunk, kLargestDosTransfer);
        FarAddress source = isNull(direct) ? farOf(dosRecord<TransferBuffer>().bytes) : direct;
        Registers r = dosWithBuffer(0x4000, static_cast<uint16_t>(handle),
                                    static_cast<uint16_t>(chunk), source);
        if (r.carry) return done ? static_cast<int>(done) : -1;
        done += r.ax;
        if (r.ax < chunk) break;  // the disk is full
    }
    return static_cast<int>(done);
}

void* heapAllocate(unsigned bytes) {
    return pc::machine().arena().allocate(bytes);
}
void heapRelease(void* block) {
    pc::machine().arena().release(block);
}

char* currentDirectory(char* buffer, int size) {
    Registers drive = dos(0x1900);
    DirectoryBuffer& directory = dosRecord<DirectoryBuffer>();
    FarAddress a = farOf(directory.text);
    Registers in, out;
    in.ax = 0x4700;
    in.dx = static_cast<uint16_t>(drive.al() + 1);
    in.si = a.offset;
    SegmentRegisters segments = currentSegments();
    segments.ds = a.segment;
    callInterrupt(0x21, in, out, segments);
    if (out.carry) return nullptr;
    directory.text[sizeof directory.text - 1] = '\0';
    int needed = 3 + static_cast<int>(std::strlen(directory.text)) + 1;
    if (!buffer || size < needed) return nullptr;
    buffer[0] = static_cast<char>('A' + drive.al());
    buffer[1] = ':';
    buffer[2] = '\\';
    std::strcpy(buffer + 3, directory.text);
    return buffer;
}

const char* programPath() {
    // Start-up leaves argument 0 first in DOS's argument area, as DOS 3 leaves the
    // program's path after its environment; before start-up the area is empty.
    return reinterpret_cast<const char*>(pc::memory().at(pc::kArgumentArea, 1));
}

void setInputEndExit(int code) {
    pc::machine().keyboard().setInputEndedExit(code == kInputEndFails ? pc::kInputEndedExit : code);
}

void exitProgram(int code) {
    flushOut();
    dos(makeWord(0x4C, static_cast<uint8_t>(code)));
    pc::exitProgram(code);  // not reached: DOS ends the program
}

}  // namespace platform
