// The seal of an image: how many records of its chain, how many bytes they take, and the
// SHA-256 digest of those bytes, as one line to keep elsewhere:
//   SEAL v1 records=N bytes=B sha256=HEX
// The digest is over the image's first B bytes exactly as they are in the file, so that
// `head -c B IMAGE | sha256sum` gives it too.
#pragma once

#include <cstdint>
#include <string>

#include "volume/status.h"
#include "volume/storage.h"

namespace voltool {

struct Seal {
    uint64_t records = 0;
    uint64_t bytes = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

std::string formatSeal(const Seal& seal);
// Reads a seal line (surrounding blanks allowed, hexadecimal digits in either case).
bool parseSeal(const std::string& text, Seal& seal);

// The digest of the image's first `bytes` bytes, read in a bounded buffer, and the number
// of records whose headers start before `bytes` (followed by their lengths only: the
// digest, not this count, proves the bytes). The storage's failure on a read error.
struct ChainDigest {
    std::string sha256;
    uint64_t records = 0;
    bool endsAtRecord = false;  // the last record counted ends exactly at `bytes`
};
volume::Status digestChain(volume::Storage& storage, uint64_t bytes, ChainDigest& digest);

// Whether this voltool can make and check seals; when not, `command` complains so.
bool sealAvailable(const char* command);

}  // namespace voltool
