// voltool verify: the proof that the records a seal vouches for are still byte for byte
// what they were.
//
// A seal is one digest over the sealed bytes, so a change is found by the digest but not
// placed by it. Verify places it by walking the records: the first sealed record whose
// framing or checksums fail is the one that differs. Erasure after the seal zero-fills
// data records that may lie before the seal's end: those bytes are gone by design, so
// the digest can no longer be checked; a data record is counted as erased after the seal
// when its checksum fails and an erase record after the seal's end left no live version
// using its data. Such a verification rests on the records' checksums alone and says so.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/json_line.h"
#include "tools/voltool/seal/seal.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/watched_storage.h"
#include "volume/history.h"

namespace voltool {
namespace {

std::string recordAt(uint64_t sequence, uint64_t offset) {
    return "record " + std::to_string(sequence) + " at offset " + std::to_string(offset);
}

// A sealed record that differs, or data erased after the seal: where, why, and the
// version it belongs to when that is known.
struct Place {
    uint64_t sequence = 0, offset = 0;
    std::string why;
    std::string path;
    uint16_t version = 0;
    uint64_t eraseOffset = 0;  // erased: the erase record's offset
};

// What walking the records found against a seal.
struct Findings {
    std::optional<std::string> difference;  // the first sealed record that differs, and why
    uint64_t differenceSequence = UINT64_MAX;
    Place differencePlace;
    std::string firstErased;  // the first data record erased after the seal
    Place erasedPlace;
    uint64_t erasedRecords = 0;
    bool ioError = false;
    std::string readFailure;  // the system's words for it

    void differs(uint64_t sequence, uint64_t offset, const std::string& why,
                 const std::string& path = "", uint16_t version = 0) {
        if (sequence >= differenceSequence) return;
        differenceSequence = sequence;
        difference = recordAt(sequence, offset) + ": " + why;
        differencePlace = {sequence, offset, why, path, version, 0};
    }
};

// A sealed data record whose checksum fails.
struct FailedData {
    uint64_t sequence = 0, offset = 0;
    uint32_t owner = 0;
    bool zero = false;
};

Findings walkAgainstSeal(volume::Storage& storage, const Seal& seal) {
    using volume::ChainEnd;
    Findings found;
    volume::ChainHistory history;
    std::vector<FailedData> failed;
    bool cut = false;  // the walk ended before the seal's end
    uint64_t size = storage.size();
    std::string shorter = size < seal.bytes ? "; the image (" + std::to_string(size) +
                                                  " bytes) is shorter than the seal (" +
                                                  std::to_string(seal.bytes) + " bytes)"
                                            : "";
    ChainEnd end = volume::walkHistory(
        storage, volume::DataPayloads::Verify, history,
        [&](const volume::HistoryEvent& e, const volume::ChainHistory&) {
            // Past the seal's end the walk only looks for erase records.
            if (e.offset >= seal.bytes) return true;
            if (e.end > seal.bytes) {
                found.differs(e.sequence, e.offset,
                              "runs past the seal's end at byte " + std::to_string(seal.bytes));
                cut = true;
                return false;
            }
            if (e.end == seal.bytes && e.sequence + 1 != seal.records)
                found.differs(e.sequence, e.offset,
                              "the seal ends after it, but the seal counts " +
                                  std::to_string(seal.records) + " records");
            if (e.kind == volume::HistoryEvent::Kind::DataWritten && !(e.dataRead && e.dataOk))
                failed.push_back(
                    {e.sequence, e.offset, static_cast<uint32_t>(e.subject), e.dataZero});
            return true;
        });
    switch (end.how) {
        case ChainEnd::How::IoError:
            found.ioError = true;
            found.readFailure = end.readFailure.message();
            return found;
        case ChainEnd::How::Stopped:
            break;
        case ChainEnd::How::Break:
            if (end.refused) {
                // A sealed record that names what does not exist; one past the seal only
                // ends the search for erase records.
                if (end.offset < seal.bytes) {
                    found.differs(end.sequence, end.offset, end.why);
                    cut = true;
                }
                break;
            }
            [[fallthrough]];
        case ChainEnd::How::End:
            // Past the seal's end a break only ends the search for erase records.
            cut = end.offset < seal.bytes;
            if (cut)
                found.differs(end.sequence, end.offset,
                              (end.how == ChainEnd::How::End ? "missing" : end.why) + shorter);
            break;
    }
    for (const FailedData& f : failed) {
        const volume::ChainHistory::Erasure* erasure = history.freedBy(f.owner);
        std::string of = " (data of " + volumeText(history.versionName(f.owner)) + ")";
        const volume::ChainHistory::Version* v = history.version(f.owner);
        std::string path = v ? history.filePath(v->file) : "";
        uint16_t number = v ? v->number : 0;
        if (erasure && erasure->offset >= seal.bytes) {
            if (found.erasedRecords++ == 0) {
                found.firstErased = recordAt(f.sequence, f.offset) + of +
                                    " erased after the seal, by the erase record at offset " +
                                    std::to_string(erasure->offset);
                found.erasedPlace = {f.sequence, f.offset, "erased after the seal",
                                     path,       number,   erasure->offset};
            }
        } else if (erasure && !f.zero) {
            found.differs(f.sequence, f.offset, "erased data" + of + " is no longer all zeros",
                          path, number);
        } else if (!erasure && !(f.zero && cut)) {
            found.differs(f.sequence, f.offset,
                          "data payload checksum mismatch" + of +
                              (f.zero ? ": zero-filled, but no erasure freed it" : ""),
                          path, number);
        }
        // Data erased before the seal was zeros when sealed, and still is; zeros whose
        // erase record lies past where the walk ended are left to that record's verdict.
    }
    return found;
}

// verify --json: a record that differs or was erased, one object a line.
void printPlace(const char* kind, const Place& p) {
    JsonLine line;
    line.add("kind", kind).add("record", p.sequence).add("offset", p.offset).add("reason", p.why);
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
    uint64_t size = storage->size();
    auto readError = [&](const std::string& words) {
        complain(image + ": read error: " + words);
        return kIoError;
    };
    if (size >= seal.bytes) {
        ChainDigest digest;
        Progress progress("verifying", seal.bytes, line.has("quiet"));
        WatchedStorage watched(*storage, progress);
        volume::Status s = digestChain(watched, seal.bytes, digest);
        progress.finish();
        if (!s.ok()) return readError(s.message());
        if (digest.sha256 == seal.sha256) {
            if (!digest.endsAtRecord || digest.records != seal.records) {
                complain(image + ": the seal's bytes verify but they hold " +
                         std::to_string(digest.records) + " records, not " +
                         std::to_string(seal.records) + ": the seal was altered");
                if (json) printSummary("seal altered", seal, size);
                return kCorrupt;
            }
            if (json) {
                printSummary("intact", seal, size);
                return kOk;
            }
            std::cout << image << ": sealed records intact: " << seal.records << " records, "
                      << seal.bytes << " bytes; " << size - seal.bytes << " bytes appended since\n";
            return kOk;
        }
    }
    // The digest differs: the records are walked to place the difference.
    Progress progress("placing the difference", size, line.has("quiet"));
    WatchedStorage watched(*storage, progress);
    Findings found = walkAgainstSeal(watched, seal);
    progress.finish();
    if (found.ioError) return readError(found.readFailure);
    std::string erased = found.firstErased;
    if (found.erasedRecords > 1)
        erased += " (" + std::to_string(found.erasedRecords) +
                  " sealed data records erased after the seal in all)";
    if (json) {
        if (found.difference) printPlace("differs", found.differencePlace);
        if (found.erasedRecords) printPlace("erased", found.erasedPlace);
        printSummary(found.difference || !found.erasedRecords ? "differs" : "erased after the seal",
                     seal, size, found.erasedRecords);
    }
    if (found.difference) {
        complain(image + ": differs from the seal: " + *found.difference);
        if (!erased.empty()) complain(image + ": also " + erased);
        return kCorrupt;
    }
    if (!erased.empty()) {
        complain(image + ": " + erased +
                 "; the seal's digest cannot be checked over zero-filled bytes, and every other "
                 "sealed record's checksums hold");
        return kErasedAfterSeal;
    }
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
