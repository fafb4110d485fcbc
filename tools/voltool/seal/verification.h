// An image's records held against a seal, as voltool verify decides: intact, or the
// first sealed record that differs and why, or data erased after the seal. Over any
// storage, so that what decides is apart from the files and the words of the command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/voltool/seal/seal.h"
#include "volume/storage.h"

namespace voltool {

// A sealed record that differs, or data erased after the seal: where, why, and the
// version it belongs to when that is known.
struct SealPlace {
    uint64_t sequence = 0, offset = 0;
    std::string why;
    std::string path;
    uint16_t version = 0;
    uint64_t eraseOffset = 0;  // erased: the erase record's offset
};

struct SealVerdict {
    enum class Result {
        Intact,           // the sealed bytes are the seal's digest, and its records
        CountAltered,     // the digest holds over another number of records: the seal changed
        Differs,          // a sealed record differs: `difference`
        ErasedAfterSeal,  // sealed data zero-filled by an erasure after the seal, and only that
        Unplaced,         // the digest differs, yet every sealed record's checksums hold
        ReadError,        // `readFailure`
    };
    Result result = Result::Intact;
    uint64_t imageBytes = 0;
    uint64_t digestRecords = 0;  // the records the sealed bytes hold, once digested
    std::string readFailure;     // the system's words for it
    // The first sealed record that differs, and why.
    std::optional<std::string> difference;
    SealPlace differencePlace;
    // The first data record erased after the seal, and how many were.
    std::string firstErased;
    SealPlace erasedPlace;
    uint64_t erasedRecords = 0;
};

// How the verification reads the image: each pass over it (the digest, then when that
// differs the walk that places the difference) through the storage `begin` gives for
// it, told what it does and its bytes; `end` when the pass is over. The command shows
// a progress line a pass.
class SealPasses {
  public:
    virtual ~SealPasses() = default;
    virtual volume::Storage& begin(volume::Storage& image, const char* what, uint64_t bytes) {
        (void)what, (void)bytes;
        return image;
    }
    virtual void end() {}
};

SealVerdict verifySeal(volume::Storage& image, const Seal& seal, SealPasses& passes);

}  // namespace voltool
