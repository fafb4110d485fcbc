#include "pc/terminal/key_decoder.h"

#include <array>

#include "common/cp437.h"

namespace pc::terminal {

namespace {

constexpr uint8_t kEsc = 0x1B;

// Scan codes of the US keyboard by ASCII character (printable range, 20h to 7Eh).
constexpr std::array<uint8_t, 0x5F> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr uint16_t word(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>((scan << 8) | character);
}

constexpr uint16_t kEnter = 0x1C0D, kEscape = 0x011B, kBackspace = 0x0E08, kTab = 0x0F09;
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kPageUp = 0x4900, kPageDown = 0x5100;
constexpr uint16_t kInsert = 0x5200, kDelete = 0x5300, kShiftTab = 0x0F00;

// F1 to F10 are 3Bh to 44h; F11 and F12 85h and 86h.
constexpr uint16_t functionKey(int n) {
    return n <= 10 ? word(static_cast<uint8_t>(0x3A + n), 0)
                   : word(static_cast<uint8_t>(0x84 + n - 10), 0);
}

KeyEvent key(std::size_t consumed, uint16_t k) {
    return {KeyEventKind::Key, consumed, k};
}
KeyEvent ignored(std::size_t consumed) {
    return {KeyEventKind::Ignored, consumed, 0};
}
KeyEvent needMore() {
    return {KeyEventKind::NeedMore, 0, 0};
}

// The key of a final letter shared by CSI and SS3 sequences; 0 when none.
uint16_t letterKey(uint8_t final) {
    switch (final) {
        case 'A':
            return kUp;
        case 'B':
            return kDown;
        case 'C':
            return kRight;
        case 'D':
            return kLeft;
        case 'H':
            return kHome;
        case 'F':
            return kEnd;
        case 'P':
            return functionKey(1);
        case 'Q':
            return functionKey(2);
        case 'R':
            return functionKey(3);
        case 'S':
            return functionKey(4);
        default:
            return 0;
    }
}

// ESC [ <number> ~ keys.
uint16_t tildeKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return kHome;
        case 2:
            return kInsert;
        case 3:
            return kDelete;
        case 4:
        case 8:
            return kEnd;
        case 5:
            return kPageUp;
        case 6:
            return kPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return functionKey(number - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return functionKey(number - 11);
        case 23:
        case 24:
            return functionKey(number - 12);
        default:
            return 0;
    }
}

// ESC [ ... : parameters and intermediates up to a final byte 40h to 7Eh.
KeyEvent decodeCsi(std::span<const uint8_t> bytes, bool timedOut) {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (bytes.size() >= 3 && bytes[2] == '[') {
        if (bytes.size() < 4) return timedOut ? key(1, kEscape) : needMore();
        uint8_t f = bytes[3];
        if (f >= 'A' && f <= 'E') return key(4, functionKey(f - 'A' + 1));
        return ignored(4);
    }
    int number = 0;
    bool firstParameter = true;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            if (firstParameter && number < 1000) number = number * 10 + (b - '0');
        } else if (b == ';') {
            firstParameter = false;  // modifiers are not told apart
        } else if (b >= 0x20 && b <= 0x3F) {
            // other parameter and intermediate bytes
        } else if (b >= 0x40 && b <= 0x7E) {
            uint16_t k = b == '~' ? tildeKey(number) : b == 'Z' ? kShiftTab : letterKey(b);
            return k ? key(i + 1, k) : ignored(i + 1);
        } else {
            return ignored(i);  // broken sequence: drop what came before this byte
        }
    }
    return timedOut ? key(1, kEscape) : needMore();
}

KeyEvent decodeEscape(std::span<const uint8_t> bytes, bool timedOut) {
    if (bytes.size() == 1) return timedOut ? key(1, kEscape) : needMore();
    if (bytes[1] == '[') return decodeCsi(bytes, timedOut);
    if (bytes[1] == 'O') {
        if (bytes.size() == 2) return timedOut ? key(1, kEscape) : needMore();
        if (bytes[2] == 'M') return key(3, kEnter);  // keypad Enter
        uint16_t k = letterKey(bytes[2]);
        return k ? key(3, k) : ignored(3);
    }
    return key(1, kEscape);  // Esc typed alone; what follows is a key of its own
}

// A UTF-8 sequence to the code page 437 character that shows it.
KeyEvent decodeUtf8(std::span<const uint8_t> bytes, bool timedOut) {
    uint8_t lead = bytes[0];
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0) return key(1, word(0, lead));  // not UTF-8: the byte is the character
    char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return timedOut ? key(1, word(0, lead)) : needMore();
        if ((bytes[i] & 0xC0) != 0x80) return key(1, word(0, lead));
        c = (c << 6) | (bytes[i] & 0x3F);
    }
    int code = common::unicodeToCp437(c);
    return code < 0 ? ignored(length) : key(length, word(0, static_cast<uint8_t>(code)));
}

}  // namespace

uint16_t keyWordForAscii(uint8_t c) {
    if (c >= 0x20 && c <= 0x7E) return word(kPrintableScan[c - 0x20], c);
    switch (c) {
        case 0x00:
            return 0x0300;  // Ctrl-2
        case 0x08:
            return 0x0E08;  // terminals send it for Backspace as often as DEL
        case 0x09:
            return kTab;
        case 0x0A:
            return kEnter;  // the line end of piped input
        case 0x0D:
            return kEnter;
        case 0x1B:
            return kEscape;
        case 0x1C:
            return 0x2B1C;  // Ctrl-\ (backslash)
        case 0x1D:
            return 0x1B1D;  // Ctrl-]
        case 0x1E:
            return 0x071E;  // Ctrl-6
        case 0x1F:
            return 0x0C1F;  // Ctrl-minus
        case 0x7F:
            return kBackspace;
        default:
            break;
    }
    if (c >= 0x01 && c <= 0x1A) return word(kPrintableScan['a' - 0x20 + c - 1], c);  // Ctrl-letter
    return word(0, c);
}

KeyEvent decodeKey(std::span<const uint8_t> bytes, bool timedOut, bool ctrlCBreaks) {
    if (bytes.empty()) return needMore();
    uint8_t b = bytes[0];
    if (b == kEsc) return decodeEscape(bytes, timedOut);
    if (b == 0x03 && ctrlCBreaks) return {KeyEventKind::Break, 1, 0};
    if (b >= 0x80) return decodeUtf8(bytes, timedOut);
    return key(1, keyWordForAscii(b));
}

}  // namespace pc::terminal
