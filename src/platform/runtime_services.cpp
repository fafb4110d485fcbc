// The run-time facilities built on DOS services alone, the same in the host and the DOS
// executable: buffered streams over handles, seeking and closing, the calendar clock, and
// formatted printing over each build's printTo.
#include <cstring>

#include "platform/data_segment.h"
#include "platform/print_to.h"
#include "platform/registers.h"
#include "platform/runtime.h"

namespace platform {

namespace {

constexpr unsigned kStreamBufferBytes = 512;

Registers dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers in, out;
    in.ax = ax, in.bx = bx, in.cx = cx, in.dx = dx;
    callInterrupt(0x21, in, out);
    return out;
}

}  // namespace

bool inputIsConsole() {
    constexpr uint16_t kDevice = 0x80, kConsoleInput = 0x01;
    Registers r = dos(0x4400, 0);
    return r.carry || (r.dx & (kDevice | kConsoleInput)) == (kDevice | kConsoleInput);
}

// A stream reads ahead through its handle; a write first gives back what was read
// ahead, so the handle's position is where the program thinks it is. Streams come from
// a fixed table in the data segment, as a DOS C library keeps its FILE records, so one
// left open at the program's end holds nothing beyond the run.
struct Stream {
    int handle;
    bool open, text, ended;
    uint8_t buffer[kStreamBufferBytes];
    unsigned next, filled;
};

namespace {
constexpr int kStreams = 8;
struct StreamTable {
    Stream streams[kStreams];
};
}  // namespace

Stream* openStream(const char* path, const char* mode) {
    bool update = std::strchr(mode, '+') != nullptr;
    int handle = -1;
    switch (mode[0]) {
        case 'r':
            handle = openHandle(path, update ? kReadWrite : kReadOnly);
            break;
        case 'w':
            handle = createHandle(path, 0x20);
            break;
        case 'a':
            handle = openHandle(path, update ? kReadWrite : kWriteOnly);
            if (handle < 0) handle = createHandle(path, 0x20);
            if (handle >= 0) seekHandle(handle, 0, 2);
            break;
        default:
            return nullptr;
    }
    if (handle < 0) return nullptr;
    for (Stream& stream : dosRecord<StreamTable>().streams) {
        if (stream.open) continue;
        stream = Stream{};
        stream.handle = handle;
        stream.open = true;
        stream.text = std::strchr(mode, 'b') == nullptr;
        return &stream;
    }
    closeHandle(handle);  // every stream is in use
    return nullptr;
}

namespace {

// The next byte through the handle, or -1 at the end.
int rawByte(Stream* s) {
    if (s->next == s->filled) {
        if (s->ended) return -1;
        int n = readHandle(s->handle, s->buffer, kStreamBufferBytes);
        s->next = 0;
        s->filled = n > 0 ? static_cast<unsigned>(n) : 0;
        if (n <= 0) {
            s->ended = true;
            return -1;
        }
    }
    return s->buffer[s->next++];
}

// The next character of the stream, or -1 at its end. Text mode: Ctrl-Z ends the
// file and CR LF reads as LF.
int nextByte(Stream* s) {
    int c = rawByte(s);
    if (!s->text) return c;
    if (c == 0x1A) {
        s->ended = true;
        s->next = s->filled;
        return -1;
    }
    if (c == '\r') {
        int following = rawByte(s);
        if (following == '\n') return '\n';
        if (following >= 0) --s->next;  // rawByte left it in the buffer
    }
    return c;
}

// Byte mode: what the read-ahead buffer holds of the line, up to `room` bytes and the
// LF included, copied in one piece; the number of bytes taken, *ended 1 at an LF.
unsigned takeHeldBytes(Stream* s, char* to, unsigned room, int* ended) {
    const uint8_t* from = s->buffer + s->next;
    const unsigned held = s->filled - s->next;
    const unsigned span = held < room ? held : room;
    const void* lineEnd = std::memchr(from, '\n', span);
    const unsigned taken =
        lineEnd == nullptr ? span
                           : static_cast<unsigned>(static_cast<const uint8_t*>(lineEnd) - from) + 1;
    std::memcpy(to, from, taken);
    s->next += taken;
    *ended = lineEnd != nullptr;
    return taken;
}

}  // namespace

char* readLine(char* buffer, int size, Stream* stream) {
    if (!stream || size <= 0) return nullptr;
    int length = 0;
    while (length < size - 1) {
        if (!stream->text && stream->next < stream->filled) {
            int ended = 0;
            length += static_cast<int>(takeHeldBytes(
                stream, buffer + length, static_cast<unsigned>(size - 1 - length), &ended));
            if (ended) break;
            continue;
        }
        int c = nextByte(stream);
        if (c < 0) break;
        buffer[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (length == 0 && size > 1) return nullptr;  // the end: the buffer stays as it was
    buffer[length] = '\0';
    return buffer;
}

int rewindStream(Stream* stream) {
    if (!stream || seekHandle(stream->handle, 0, 0) != 0) return -1;
    stream->next = stream->filled = 0;
    stream->ended = false;
    return 0;
}

int closeStream(Stream* stream) {
    if (!stream) return -1;
    int result = closeHandle(stream->handle);
    stream->open = false;
    return result;
}

LocalTime localTime() {
    // Date, time, date again: should midnight fall between the first two readings, the
    // time is read once more, so date and time always belong to one moment.
    Registers date = dos(0x2A00);
    Registers time = dos(0x2C00);
    Registers dateAgain = dos(0x2A00);
    if (dateAgain.cx != date.cx || dateAgain.dx != date.dx) time = dos(0x2C00);
    LocalTime t;
    t.year = dateAgain.cx - 1900;
    t.month = dateAgain.dh() - 1;
    t.day = dateAgain.dl();
    t.hour = time.ch();
    t.minute = time.cl();
    t.second = time.dh();
    return t;
}

long seekHandle(int handle, long offset, int whence) {
    auto o = static_cast<uint32_t>(offset);
    Registers r = dos(makeWord(0x42, static_cast<uint8_t>(whence)), static_cast<uint16_t>(handle),
                      static_cast<uint16_t>(o >> 16), static_cast<uint16_t>(o));
    if (r.carry) return -1;
    return static_cast<long>((uint32_t{r.dx} << 16) | r.ax);
}

int closeHandle(int handle) {
    Registers r = dos(0x3E00, static_cast<uint16_t>(handle));
    return r.carry ? -1 : 0;
}

int printOut(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = printTo(1, format, arguments);
    va_end(arguments);
    return n;
}

int printErr(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = printTo(2, format, arguments);
    va_end(arguments);
    return n;
}

}  // namespace platform
