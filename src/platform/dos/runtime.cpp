// The run-time library of the DOS executable: every facility is a DOS service, the heap
// is the segment's space between the BSS and the stack.
#include "platform/runtime.h"

#include <cstring>

#include "platform/far_memory.h"
#include "platform/print_to.h"
#include "platform/registers.h"

// Only the addresses of these symbols matter: they bound the heap.
extern "C" char __bss_end[], __heap_end[];

namespace platform {

namespace {

// Sets AX to DX only, so a service that also needs SI has to fill its own Registers, as
// currentDirectory does. Failure is left for the caller to find in the carry field.
Registers dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers in, out;
    in.ax = ax, in.bx = bx, in.cx = cx, in.dx = dx;
    callInterrupt(0x21, in, out);
    return out;
}

// The offset alone is enough, because the three-argument callInterrupt loads DS with the program's
// own segment.
uint16_t near(const void* p) {
    return farOf(p).offset;
}

// Formatted output goes to a buffer, or through a small buffer to a handle. Standard
// output and error are text streams, as a DOS C library opens them: LF goes out as CR LF.
struct Sink {
    char* text;
    unsigned size;
    unsigned used;   // characters in `text`, also past `size` for a buffer
    unsigned total;  // characters produced
    int handle;      // -1: `text` is the whole destination
};

void store(Sink& sink, char c) {
    // With a handle, a full buffer is written out before the next character, so `used` stays
    // within `size`. With a plain buffer the surplus is dropped but still counted, which lets
    // formatText report the full length.
    if (sink.handle >= 0 && sink.used == sink.size) {
        writeHandle(sink.handle, sink.text, sink.used);
        sink.used = 0;
    }
    if (sink.used < sink.size) sink.text[sink.used] = c;
    ++sink.used;
}

void put(Sink& sink, char c) {
    // The CR bypasses put, so `total` counts a line end once: "a\n" sends three bytes but adds 2.
    if (c == '\n' && sink.handle >= 0) store(sink, '\r');
    store(sink, c);
    ++sink.total;
}

void flush(Sink& sink) {
    if (sink.handle >= 0) writeHandle(sink.handle, sink.text, sink.used);
    sink.used = 0;
}

// Right-aligned text uses up the fill in the first loop, so the last loop runs only for left
// alignment. With width 5, "42" and pad '0' give "00042", or "42" and three spaces when `left` is
// set.
void putPadded(Sink& sink, const char* text, unsigned length, int width, bool left, char pad) {
    int fill = width > static_cast<int>(length) ? width - static_cast<int>(length) : 0;
    if (!left) {
        for (; fill > 0; --fill) put(sink, pad);
    }
    for (unsigned i = 0; i < length; ++i) put(sink, text[i]);
    for (; fill > 0; --fill) put(sink, ' ');
}

// The conversions the program uses: %d %i %u %x %X %c %s %%, with flags '-' and '0', a
// width and a precision (either may be '*'), and 'l' or 'h' for the size.
void formatInto(Sink& sink, const char* format, va_list arguments) {
    for (; *format != 0; ++format) {
        if (*format != '%') {
            put(sink, *format);
            continue;
        }
        bool left = false;
        char pad = ' ';
        // Looks one character ahead, so `format` rests on the last flag when the loop ends and the
        // increment after it reaches the width.
        for (;; ++format) {
            if (format[1] == '-') {
                left = true;
            } else if (format[1] == '0') {
                pad = '0';
            } else {
                break;
            }
        }
        ++format;
        int width = 0, precision = -1;
        if (*format == '*') {
            width = va_arg(arguments, int);
            // A negative '*' width means left alignment in its absolute value: -8 acts as the flag
            // '-' with width 8.
            if (width < 0) left = true, width = -width;
            ++format;
        }
        while (*format >= '0' && *format <= '9') width = width * 10 + (*format++ - '0');
        if (*format == '.') {
            ++format;
            // A '.' without digits leaves 0, so "%.s" prints nothing, while a negative '*' value
            // means no limit. Only %s uses the precision.
            precision = 0;
            if (*format == '*') {
                precision = va_arg(arguments, int);
                ++format;
            }
            while (*format >= '0' && *format <= '9') precision = precision * 10 + (*format++ - '0');
        }
        bool isLong = false;
        while (*format == 'l' || *format == 'h') isLong = isLong || *format++ == 'l';
        // Room for the longest case, a sign and the ten decimal digits of a 32-bit value; there is
        // no terminator, since putPadded takes a length.
        char digits[12];
        unsigned length = 0;
        switch (*format) {
            case 'c': {
                char c = static_cast<char>(va_arg(arguments, int));
                putPadded(sink, &c, 1, width, left, ' ');
                break;
            }
            case 's': {
                const char* text = va_arg(arguments, const char*);
                if (text == nullptr) text = "(null)";
                while (text[length] != 0 && (precision < 0 || length < unsigned(precision))) {
                    ++length;
                }
                putPadded(sink, text, length, width, left, ' ');
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X': {
                const bool isSigned = *format == 'd' || *format == 'i';
                const unsigned base = (*format == 'x' || *format == 'X') ? 16 : 10;
                const char* symbols = *format == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
                unsigned long value = 0;
                bool negative = false;
                if (isSigned) {
                    long v = isLong ? va_arg(arguments, long) : va_arg(arguments, int);
                    negative = v < 0;
                    // Negated as unsigned because the most negative long has no positive
                    // counterpart: -2147483648 becomes 2147483648 without signed overflow.
                    value = negative ? 0UL - static_cast<unsigned long>(v)
                                     : static_cast<unsigned long>(v);
                } else {
                    value = isLong ? va_arg(arguments, unsigned long) : va_arg(arguments, unsigned);
                }
                char* end = digits + sizeof digits;
                char* p = end;
                // Digits are stored backwards from the end of the array: 305 stores 5, 0, then 3.
                // The test comes last so that a value of 0 still gives one digit.
                do {
                    *--p = symbols[value % base];
                    value /= base;
                } while (value != 0);
                // With zero padding the sign has to come before the zeros, so it is sent first and
                // takes one column: -42 with "%05d" gives "-0042". With blanks it stays next to
                // the digits, as in "  -42".
                if (negative && pad == '0' && !left) {
                    put(sink, '-');
                    if (width > 0) --width;
                } else if (negative) {
                    *--p = '-';
                }
                putPadded(sink, p, static_cast<unsigned>(end - p), width, left, left ? ' ' : pad);
                break;
            }
            case '%':
                put(sink, '%');
                break;
            // A format that ends just after '%' also lands here; returning keeps the loop from
            // stepping past the terminator.
            default:
                return;  // an unknown conversion ends the text
        }
    }
}

}  // namespace

int printTo(int handle, const char* format, va_list arguments) {
    char buffer[128];
    Sink sink{buffer, sizeof buffer, 0, 0, handle};
    formatInto(sink, format, arguments);
    flush(sink);
    return static_cast<int>(sink.total);
}

namespace {

// Goes through put for the CR LF translation, which writeHandle itself does not do.
void writeText(int handle, const char* text, unsigned length) {
    char buffer[128];
    Sink sink{buffer, sizeof buffer, 0, 0, handle};
    for (unsigned i = 0; i < length; ++i) put(sink, text[i]);
    flush(sink);
}

}  // namespace

void writeOut(const char* text, unsigned length) {
    writeText(1, text, length);
}
void writeErr(const char* text, unsigned length) {
    writeText(2, text, length);
}

int formatText(char* buffer, unsigned size, const char* format, ...) {
    // Without this, `size - 1` below would wrap round and the terminator would land far outside
    // the buffer.
    if (size == 0) return 0;
    va_list arguments;
    va_start(arguments, format);
    Sink sink{buffer, size, 0, 0, -1};
    formatInto(sink, format, arguments);
    va_end(arguments);
    // With size 8, three characters put the terminator at index 3; ten put it at index 7, over the
    // eighth character, and the function returns 10. A result of `size` or more therefore means
    // the text was cut.
    buffer[sink.used < size ? sink.used : size - 1] = '\0';
    return static_cast<int>(sink.used);
}

int openHandle(const char* path, int mode) {
    Registers r = dos(makeWord(0x3D, static_cast<uint8_t>(mode)), 0, 0, near(path));
    // On failure DOS sets carry and leaves an error code in AX; that code is dropped here and the
    // caller sees only -1.
    return r.carry ? -1 : r.ax;
}

int createHandle(const char* path, uint16_t attributes) {
    // DOS empties a file that already exists under this name.
    Registers r = dos(0x3C00, 0, attributes, near(path));
    return r.carry ? -1 : r.ax;
}

int readHandle(int handle, void* buffer, unsigned bytes) {
    Registers r =
        dos(0x3F00, static_cast<uint16_t>(handle), static_cast<uint16_t>(bytes), near(buffer));
    // A count of 0 is the end of the file, distinct from the -1 of a failure.
    return r.carry ? -1 : r.ax;
}

int writeHandle(int handle, const void* buffer, unsigned bytes) {
    Registers r =
        dos(0x4000, static_cast<uint16_t>(handle), static_cast<uint16_t>(bytes), near(buffer));
    // A full disk does not set carry: it shows as a count smaller than `bytes`, so a caller has to
    // compare the two.
    return r.carry ? -1 : r.ax;
}

// The heap: blocks laid end to end from the BSS's end to the stack's share, each after
// a header giving its size and whether it is taken. First fit; free neighbours merge
// when a request passes over them.
namespace {

struct BlockHeader {
    uint16_t size;  // of the block after this header, a multiple of 4
    uint16_t taken;
};

BlockHeader* heapStart() {
    // Rounds up to a multiple of 4: 1235h becomes 1238h.
    auto at = (reinterpret_cast<uintptr_t>(__bss_end) + 3) & ~uintptr_t{3};
    return reinterpret_cast<BlockHeader*>(at);
}

BlockHeader* following(BlockHeader* block) {
    // Steps over the 4-byte header and then the block: a header at 2000h with size 8 leads to
    // 200Ch.
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uint8_t*>(block + 1) + block->size);
}

bool heapReady = false;

}  // namespace

void* heapAllocate(unsigned bytes) {
    BlockHeader* const end = reinterpret_cast<BlockHeader*>(__heap_end);
    if (!heapReady) {
        BlockHeader* first = heapStart();
        first->size = static_cast<uint16_t>(reinterpret_cast<uint8_t*>(end) -
                                            reinterpret_cast<uint8_t*>(first + 1));
        first->taken = 0;
        heapReady = true;
    }
    // The upper limit keeps the rounded size within the header's 16 bits. A request for 0 bytes
    // gets null, just as when no block is large enough.
    if (bytes == 0 || bytes > 0xFFF0) return nullptr;
    const unsigned wanted = (bytes + 3) & ~3U;
    for (BlockHeader* block = heapStart(); block < end; block = following(block)) {
        if (block->taken) continue;
        // A merged neighbour's header becomes usable space too: free blocks of 8 and 12 make one
        // of 24.
        for (BlockHeader* next = following(block); next < end && !next->taken;
             next = following(block)) {
            block->size = static_cast<uint16_t>(block->size + sizeof(BlockHeader) + next->size);
        }
        if (block->size < wanted) continue;
        // Splits only when the remainder can hold a header and 4 bytes. For 16 wanted, a block of
        // 24 leaves a free block of 4, while one of 20 is handed out whole.
        if (block->size >= wanted + sizeof(BlockHeader) + 4) {
            auto* rest =
                reinterpret_cast<BlockHeader*>(reinterpret_cast<uint8_t*>(block + 1) + wanted);
            // Has to be worked out before block->size is reduced below.
            rest->size = static_cast<uint16_t>(block->size - wanted - sizeof(BlockHeader));
            rest->taken = 0;
            block->size = static_cast<uint16_t>(wanted);
        }
        block->taken = 1;
        return block + 1;
    }
    return nullptr;
}

void heapRelease(void* block) {
    // The header lies just before the block, so only a pointer that heapAllocate returned may be
    // passed. Merging waits for a later request.
    if (block != nullptr) (static_cast<BlockHeader*>(block) - 1)->taken = 0;
}

char* currentDirectory(char* buffer, int size) {
    Registers drive = dos(0x1900);
    char directory[64];
    Registers in, out;
    in.ax = 0x4700;
    // Service 19h counts drives from A = 0, but 47h from A = 1, with 0 for the default drive.
    in.dx = static_cast<uint16_t>(drive.al() + 1);
    in.si = near(directory);
    callInterrupt(0x21, in, out);
    if (out.carry) return nullptr;
    directory[sizeof directory - 1] = '\0';
    // DOS returns the path without drive or leading backslash, so "DOS" needs 3 + 3 + 1 = 7 bytes
    // for "C:\DOS" and its terminator.
    int needed = 3 + static_cast<int>(std::strlen(directory)) + 1;
    if (!buffer || size < needed) return nullptr;
    buffer[0] = static_cast<char>('A' + drive.al());
    buffer[1] = ':';
    buffer[2] = '\\';
    std::strcpy(buffer + 3, directory);
    return buffer;
}

// DOS has no end of keyboard input: a key wait simply goes on waiting.
void setInputEndExit(int) {}

void exitProgram(int code) {
    // Only the low byte reaches DOS, so a code of 256 would arrive as 0.
    dos(makeWord(0x4C, static_cast<uint8_t>(code)));
    for (;;) {
    }
}

}  // namespace platform
