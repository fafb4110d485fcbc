// voltool verify: the proof that the records a seal vouches for are still byte for byte
// what they were (tools/voltool/seal/verification.h decides; this says it).
#include <iostream>
#include <optional>
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/json_line.h"
#include "tools/voltool/seal/seal.h"
#include "tools/voltool/seal/verification.h"
#include "tools/voltool/session.h"
#include "tools/voltool/watched_storage.h"

namespace voltool {
namespace {

// Each pass over the image with its progress line.
class ProgressPasses : public SealPasses {
  public:
    explicit ProgressPasses(bool quiet) : quiet_(quiet) {}
    // Starts one pass: the caller reads `image` through the returned wrapper, which moves the
    // progress line. The reference points into watched_, so it is good only until end() or the
    // next begin(). The progress is made first because the wrapper is built on it.
    volume::Storage& begin(volume::Storage& image, const char* what, uint64_t bytes) override {
        progress_.emplace(what, bytes, quiet_);
        watched_.emplace(image, *progress_);
        return *watched_;
    }
    // The line is cleared as its progress goes, before anything more is said.
    void end() override {
        // Taken down in the reverse order of begin(), so the wrapper does not outlive the progress
        // it was built on.
        watched_.reset();
        progress_.reset();
    }

  private:
    bool quiet_;
    // Must stay declared before watched_: members are destroyed in reverse order, so the wrapper
    // goes first even if a pass is abandoned without end().
    std::optional<Progress> progress_;
    std::optional<WatchedStorage> watched_;
};

// verify --json: a record that differs or was erased, one object a line.
void printPlace(const char* kind, const SealPlace& p) {
    JsonLine line;
    line.add("kind", kind).add("record", p.sequence).add("offset", p.offset).add("reason", p.why);
    // Version 0 means that no file version is known for the record. Path and version are then both
    // null rather than absent, so a reader finds the same keys in each object; erase_offset is
    // there only when it is not 0.
    p.version ? line.add("path", p.path).add("version", p.version)
              : line.addNull("path").addNull("version");
    if (p.eraseOffset) line.add("erase_offset", p.eraseOffset);
    std::cout << line.text();
}

void printSummary(const char* result, const Seal& seal, uint64_t size, uint64_t erased = 0) {
    JsonLine line;
    line.add("kind", "summary").add("result", result).add("records", seal.records);
    line.add("bytes", seal.bytes).add("image_bytes", size).add("erased_records", erased);
    std::cout << line.text();
}

int verifyCommand(const Invocation& line) {
    bool json = line.has("json");
    if (!sealAvailable("verify")) return kUsage;
    const auto& args = line.operands;
    const std::string& image = args[0];
    std::string text;
    // A seal given unquoted arrives as up to five operands after the image. Joining them with
    // single spaces gives the same text as the quoted form, so parseSeal has one form to read.
    for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    Seal seal;
    if (!parseSeal(text, seal)) {
        complain("verify: not a seal: \"" + text +
                 "\" (a seal reads SEAL v1 records=N bytes=B sha256=HEX)");
        return kUsage;
    }
    int code = kOk;
    auto storage = openImage(image, true, code);
    if (!storage) return code;
    ProgressPasses passes(line.has("quiet"));
    const SealVerdict found = verifySeal(*storage, seal, passes);
    const uint64_t size = found.imageBytes;
    using Result = SealVerdict::Result;
    // verifySeal has already decided; what follows only chooses words and an exit code. Three
    // results are finished inside the switch, and the other three go on below, where they share
    // the erasure text and the JSON output.
    switch (found.result) {
        case Result::ReadError:
            complain(image + ": read error: " + found.readFailure);
            return kIoError;
        case Result::CountAltered:
            // The digest matches but the count beside it does not: a seal saying records=10 over
            // bytes that hold 12 records was itself changed, so the message blames the seal and
            // not the image.
            complain(image + ": the seal's bytes verify but they hold " +
                     std::to_string(found.digestRecords) + " records, not " +
                     std::to_string(seal.records) + ": the seal was altered");
            if (json) printSummary("seal altered", seal, size);
            return kCorrupt;
        case Result::Intact:
            if (json) {
                printSummary("intact", seal, size);
                return kOk;
            }
            // The sealed bytes are a prefix of the image, so the rest was appended later: 1000
            // bytes under a seal of 900 gives 100.
            std::cout << image << ": sealed records intact: " << seal.records << " records, "
                      << seal.bytes << " bytes; " << size - seal.bytes << " bytes appended since\n";
            return kOk;
        case Result::Differs:
        case Result::ErasedAfterSeal:
        case Result::Unplaced:
            break;
    }
    std::string erased = found.firstErased;
    // firstErased describes one record, so a total is added only when there are more: three erased
    // records end the text with "(3 sealed data records erased after the seal in all)".
    if (found.erasedRecords > 1)
        erased += " (" + std::to_string(found.erasedRecords) +
                  " sealed data records erased after the seal in all)";
    // Findings come before the summary, one object a line. Unplaced is summed up as "differs" too,
    // as the digest failed there as well. The messages below still follow with --json.
    if (json) {
        if (found.difference) printPlace("differs", found.differencePlace);
        if (found.erasedRecords) printPlace("erased", found.erasedPlace);
        printSummary(found.result == Result::ErasedAfterSeal ? "erased after the seal" : "differs",
                     seal, size, found.erasedRecords);
    }
    // A difference outranks an erasure: when both were found, the erasure is only mentioned and
    // the exit code is kCorrupt, so kErasedAfterSeal means that no sealed record was found to
    // differ otherwise.
    if (found.result == Result::Differs) {
        complain(image + ": differs from the seal: " + *found.difference);
        if (!erased.empty()) complain(image + ": also " + erased);
        return kCorrupt;
    }
    if (found.result == Result::ErasedAfterSeal) {
        complain(image + ": " + erased +
                 "; the seal's digest cannot be checked over zero-filled bytes, and every other "
                 "sealed record's checksums hold");
        return kErasedAfterSeal;
    }
    // Only Unplaced is left here: the digest fails, yet no single record can be named as the
    // cause.
    complain(image + ": differs from the seal: the digest of the first " +
             std::to_string(seal.bytes) +
             " bytes does not match, yet every sealed record's framing and checksums hold: "
             "records rewritten with their checksums made to match, or a seal of another image");
    return kCorrupt;
}

constexpr OptionSpec kOptions[] = {
    {"json", 0, nullptr, "one JSON object a finding, then a summary (names in UTF-8)"},
    kQuietOption,
    kWaitOption,
};

}  // namespace

// A seal is one line of words, given as one quoted word or as its five words.
const Command kVerifyCommand{
    "verify", "IMAGE SEAL", "prove the sealed records unchanged", {kOptions, 2, 6}, verifyCommand};
}  // namespace voltool
