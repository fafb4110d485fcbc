// A seal is one digest over the sealed bytes, so a change is found by the digest but not
// placed by it. The verification places it by walking the records: the first sealed
// record whose framing or checksums fail is the one that differs. Erasure after the
// seal zero-fills data records that may lie before the seal's end: those bytes are gone
// by design, so the digest can no longer be checked; a data record is counted as erased
// after the seal when its checksum fails and an erase record after the seal's end left
// no live version using its data. Such a verification rests on the records' checksums
// alone, and the command says so.
#include "tools/voltool/seal/verification.h"

#include <vector>

#include "tools/voltool/shown_text.h"
#include "volume/history.h"

namespace voltool {
namespace {

std::string recordAt(uint64_t sequence, uint64_t offset) {
    return "record " + std::to_string(sequence) + " at offset " + std::to_string(offset);
}

// The first sealed record that differs: the one of the lowest sequence number found.
class Differences {
  public:
    explicit Differences(SealVerdict& verdict) : verdict_(verdict) {}

    void differs(uint64_t sequence, uint64_t offset, const std::string& why,
                 const std::string& path = "", uint16_t version = 0) {
        if (sequence >= lowest_) return;
        lowest_ = sequence;
        verdict_.difference = recordAt(sequence, offset) + ": " + why;
        verdict_.differencePlace = {sequence, offset, why, path, version, 0};
    }

  private:
    SealVerdict& verdict_;
    uint64_t lowest_ = UINT64_MAX;
};

// A sealed data record whose checksum fails.
struct FailedData {
    uint64_t sequence = 0, offset = 0;
    uint32_t owner = 0;
    bool zero = false;
};

// Walks the records to place what differs from the seal; false on a read error.
bool walkAgainstSeal(volume::Storage& storage, const Seal& seal, SealVerdict& found) {
    using volume::ChainEnd;
    Differences differences(found);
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
                differences.differs(
                    e.sequence, e.offset,
                    "runs past the seal's end at byte " + std::to_string(seal.bytes));
                cut = true;
                return false;
            }
            if (e.end == seal.bytes && e.sequence + 1 != seal.records)
                differences.differs(e.sequence, e.offset,
                                    "the seal ends after it, but the seal counts " +
                                        std::to_string(seal.records) + " records");
            if (e.kind == volume::HistoryEvent::Kind::DataWritten && !(e.dataRead && e.dataOk))
                failed.push_back(
                    {e.sequence, e.offset, static_cast<uint32_t>(e.subject), e.dataZero});
            return true;
        });
    switch (end.how) {
        case ChainEnd::How::IoError:
            found.readFailure = end.readFailure.message();
            return false;
        case ChainEnd::How::Stopped:
            break;
        case ChainEnd::How::Break:
            if (end.refused) {
                // A sealed record that names what does not exist; one past the seal only
                // ends the search for erase records.
                if (end.offset < seal.bytes) {
                    differences.differs(end.sequence, end.offset, end.why);
                    cut = true;
                }
                break;
            }
            [[fallthrough]];
        case ChainEnd::How::End:
            // Past the seal's end a break only ends the search for erase records.
            cut = end.offset < seal.bytes;
            if (cut)
                differences.differs(
                    end.sequence, end.offset,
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
            differences.differs(f.sequence, f.offset,
                                "erased data" + of + " is no longer all zeros", path, number);
        } else if (!erasure && !(f.zero && cut)) {
            differences.differs(f.sequence, f.offset,
                                "data payload checksum mismatch" + of +
                                    (f.zero ? ": zero-filled, but no erasure freed it" : ""),
                                path, number);
        }
        // Data erased before the seal was zeros when sealed, and still is; zeros whose
        // erase record lies past where the walk ended are left to that record's verdict.
    }
    return true;
}

}  // namespace

SealVerdict verifySeal(volume::Storage& image, const Seal& seal, SealPasses& passes) {
    using Result = SealVerdict::Result;
    SealVerdict verdict;
    verdict.imageBytes = image.size();
    if (verdict.imageBytes >= seal.bytes) {
        ChainDigest digest;
        volume::Status s =
            digestChain(passes.begin(image, "verifying", seal.bytes), seal.bytes, digest);
        passes.end();
        if (!s.ok()) {
            verdict.result = Result::ReadError;
            verdict.readFailure = s.message();
            return verdict;
        }
        verdict.digestRecords = digest.records;
        if (digest.sha256 == seal.sha256) {
            verdict.result = digest.endsAtRecord && digest.records == seal.records
                                 ? Result::Intact
                                 : Result::CountAltered;
            return verdict;
        }
    }
    // The digest differs: the records are walked to place the difference.
    bool read = walkAgainstSeal(passes.begin(image, "placing the difference", verdict.imageBytes),
                                seal, verdict);
    passes.end();
    verdict.result = !read                   ? Result::ReadError
                     : verdict.difference    ? Result::Differs
                     : verdict.erasedRecords ? Result::ErasedAfterSeal
                                             : Result::Unplaced;
    return verdict;
}

}  // namespace voltool
