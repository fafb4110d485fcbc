// The C string functions the program calls (and the compiler emits for block moves),
// with C linkage as <cstring> declares them.
#include <cstddef>

extern "C" {

// Copies upwards one byte at a time, an order memmove relies on.
void* memcpy(void* destination, const void* source, std::size_t bytes) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    while (bytes-- > 0) *d++ = *s++;
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t bytes) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    // When the destination starts lower, an ascending copy reads each source byte before
    // overwriting it. Otherwise the copy runs from the end: moving 4 bytes from offset 0 to 2
    // writes offset 5 first, so bytes 2 and 3 are read before they are replaced.
    if (d <= s) return memcpy(destination, source, bytes);
    while (bytes-- > 0) d[bytes] = s[bytes];
    return destination;
}

void* memset(void* destination, int value, std::size_t bytes) {
    auto* d = static_cast<unsigned char*>(destination);
    while (bytes-- > 0) *d++ = static_cast<unsigned char>(value);
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t bytes) {
    const auto* l = static_cast<const unsigned char*>(left);
    const auto* r = static_cast<const unsigned char*>(right);
    for (; bytes > 0; --bytes, ++l, ++r) {
        // Bytes compare as unsigned, so 0x80 against 0x7F gives 1, not a negative result.
        if (*l != *r) return *l - *r;
    }
    return 0;
}

void* memchr(const void* text, int c, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(text);
    for (; bytes > 0; --bytes, ++p) {
        if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
    }
    return nullptr;
}

std::size_t strlen(const char* text) {
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

char* strcpy(char* destination, const char* source) {
    char* d = destination;
    // The test follows the copy, so the terminator is written too.
    while ((*d++ = *source++) != 0) {
    }
    return destination;
}

char* strcat(char* destination, const char* source) {
    strcpy(destination + strlen(destination), source);
    return destination;
}

int strcmp(const char* left, const char* right) {
    while (*left != 0 && *left == *right) ++left, ++right;
    // The loop stops at a difference or at the end of both: "ab" against "abc" gives 0 - 99 = -99.
    return static_cast<unsigned char>(*left) - static_cast<unsigned char>(*right);
}

char* strchr(const char* text, int c) {
    for (;; ++text) {
        // Matching before the end test lets a search for 0 return the terminator.
        if (*text == static_cast<char>(c)) return const_cast<char*>(text);
        if (*text == 0) return nullptr;
    }
}

char* strrchr(const char* text, int c) {
    const char* found = nullptr;
    for (;; ++text) {
        // The terminator is compared before returning, so searching for 0 finds it here too.
        if (*text == static_cast<char>(c)) found = text;
        if (*text == 0) return const_cast<char*>(found);
    }
}

char* strpbrk(const char* text, const char* set) {
    for (; *text != 0; ++text) {
        // The character is never 0 here, so strchr cannot match the terminator of the set.
        if (strchr(set, *text) != nullptr) return const_cast<char*>(text);
    }
    return nullptr;
}

}  // extern "C"
