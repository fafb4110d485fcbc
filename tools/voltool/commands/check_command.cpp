// voltool check: every record and byte of an image verified (--quick: what a mount verifies).
#include <iostream>
#include <map>
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/json_line.h"
#include "tools/voltool/locale_text.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/watched_storage.h"
#include "volume/check.h"
#include "volume/history.h"

namespace voltool {
namespace {

// The version a record of the chain belongs to, as its history tells it.
struct Owner {
    std::string path;
    // Stays 0 until ownersOf finds an owner; an entry still at 0 after the walk is dropped, so 0
    // must not come to mean a real version.
    uint16_t version = 0;
    bool data = false;  // the record holds the version's bytes

    // " (data of \A.TXT[2])"
    std::string said() const {
        return std::string(" (") + (data ? "data of " : "of ") + volumeText(path) + "[" +
               std::to_string(version) + "])";
    }
};

// The owners of the records at `offsets`, found by a walk of the history that trusts the
// data payloads (a damaged one leaves the walk going); a record past a break in the chain
// cannot be told.
std::map<uint64_t, Owner> ownersOf(volume::Storage& storage, const std::vector<uint64_t>& offsets) {
    std::map<uint64_t, Owner> owners;
    // Indexing inserts a default Owner for each offset, so a repeated offset ends up as one entry
    // and the walk below has only to look offsets up.
    for (uint64_t at : offsets) owners[at];
    using Kind = volume::HistoryEvent::Kind;
    volume::ChainHistory history;
    volume::walkHistory(
        storage, volume::DataPayloads::Skip, history,
        [&](const volume::HistoryEvent& e, const volume::ChainHistory& h) {
            auto it = owners.find(e.offset);
            // The subject is read as a version id for these four kinds alone; an event of another
            // kind leaves the entry as it is, even at a wanted offset.
            bool ofVersion = e.kind == Kind::Started || e.kind == Kind::Shared ||
                             e.kind == Kind::DataWritten || e.kind == Kind::Committed;
            if (it != owners.end() && ofVersion) {
                auto id = static_cast<uint32_t>(e.subject);
                const volume::ChainHistory::Version* v = h.version(id);
                // Path and number are copied into the entry from the history as it stands at this
                // event. Should two events share an offset, the later one wins, its data flag
                // included.
                if (v) it->second = {h.filePath(v->file), v->number, e.kind == Kind::DataWritten};
            }
            return true;
        });
    // The loop header has no increment because erase already returns the next iterator. Dropping
    // the unfilled entries makes absence from the map mean "owner unknown", which checkCommand
    // turns into a null pointer.
    for (auto it = owners.begin(); it != owners.end();)
        it = it->second.version ? std::next(it) : owners.erase(it);
    return owners;
}

// What check found, in words on standard error and standard output, or as JSON objects.
class Report {
  public:
    Report(const std::string& image, bool json) : image_(image), json_(json) {}

    // `kind` goes into the JSON object, while `words` and `more` appear in the text form alone, so
    // a detail that scripts need must not be put in `more`. A null `owner` drops the suffix from
    // the text but gives explicit nulls in JSON, so the keys stay the same for each finding.
    void finding(const char* kind, const char* words, uint64_t offset, const std::string& reason,
                 const Owner* owner, const std::string& more = "") {
        if (!json_) {
            complain(image_ + ": " + words + ": offset " + std::to_string(offset) + ": " + reason +
                     (owner ? owner->said() : "") + more);
            return;
        }
        JsonLine line;
        line.add("kind", kind).add("offset", offset).add("reason", reason);
        owner ? line.add("path", owner->path).add("version", owner->version)
              : line.addNull("path").addNull("version");
        std::cout << line.text();
    }
    void unfinishedErasure() {
        if (json_) {
            std::cout << JsonLine().add("kind", "erasure unfinished").text();
            return;
        }
        complain(image_ +
                 ": an interrupted erasure is not finished; any command that writes "
                 "to the image finishes it");
    }
    // Does nothing in text mode, where the findings, or the sentence at the end of checkCommand,
    // say it all. In JSON mode it is called last on each path that follows the check, so a reader
    // can take it as the end of the findings.
    void summary(const char* result, const volume::CheckReport& r) {
        if (!json_) return;
        JsonLine line;
        line.add("kind", "summary").add("result", result).add("records", r.records);
        line.add("bytes", r.imageSize).add("capacity", r.capacity);
        line.add("damaged", r.faultCount).addBool("initialised", r.initialised);
        // Null tells an uninitialised volume from one initialised with an empty label.
        r.initialised ? line.add("label", r.label) : line.addNull("label");
        line.add("directories", r.directories).add("files", r.files).add("versions", r.versions);
        line.add("incomplete", r.incomplete).add("shared", r.shared).add("erased", r.erased);
        std::cout << line.text();
    }
    bool json() const { return json_; }

  private:
    // A reference, not a copy: the string given to the constructor must outlive the report.
    // checkCommand passes an operand of its invocation, which does.
    const std::string& image_;
    bool json_;
};

// Runs the whole check first and reports afterwards, turning the image's state into the exit code.
// Each state but Clean returns from inside the switch, so the code after it deals with clean
// images alone.
int checkCommand(const Invocation& line) {
    const std::string& image = line.operands[0];
    // --quick trusts the data payloads inside the chain, as a mount does; they are
    // verified when read.
    auto data = line.has("quick") ? volume::DataPayloads::Skip : volume::DataPayloads::Verify;
    int exitCode = kOk;
    auto storage = openImage(image, true, exitCode);
    if (!storage) return exitCode;
    Progress progress("checking", storage->size(), line.has("quiet"));
    WatchedStorage watched(*storage, progress);
    volume::CheckReport r = volume::checkImage(watched, data);
    // Ended before the report writes anything, so that progress output and findings do not mix.
    progress.finish();
    Report report(image, line.has("json"));
    switch (r.state) {
        case volume::ImageState::IoError:
            report.finding("read error", "read error", r.faultOffset, readFailureWords(r), nullptr);
            report.summary("read error", r);
            return kIoError;
        case volume::ImageState::NotImage:
            report.finding("not an image", "not a volume image", r.faultOffset, r.faultReason,
                           nullptr);
            report.summary("not an image", r);
            return kCorrupt;
        case volume::ImageState::Corrupt: {
            // Every damaged record at its own offset, with the version it belongs to, so
            // that what the damage touches is plain.
            std::vector<uint64_t> offsets{r.faultOffset};
            for (const volume::Fault& f : r.faults) offsets.push_back(f.offset);
            // A second pass over the chain, made for corrupt images alone. It reads the plain
            // storage, since the progress behind `watched` is already finished.
            std::map<uint64_t, Owner> owners = ownersOf(*storage, offsets);
            // The pointer returned leads into `owners`, which must stay unchanged while findings
            // are being reported.
            auto ownerAt = [&](uint64_t at) {
                auto it = owners.find(at);
                return it == owners.end() ? nullptr : &it->second;
            };
            report.finding("damaged", "corrupt", r.faultOffset, r.faultReason,
                           ownerAt(r.faultOffset));
            // Skips the fault already reported above. Offset and reason must both match, so a
            // second reason at the same offset is still told.
            for (const volume::Fault& f : r.faults)
                if (f.offset != r.faultOffset || f.reason != r.faultReason)
                    report.finding("damaged", "also damaged", f.offset, f.reason,
                                   ownerAt(f.offset));
            // The list can hold fewer faults than were counted: with a count of 250 and 100
            // listed, this says "and 150 more damaged records". JSON output needs no such line
            // because its summary carries the full count as "damaged".
            if (r.faultCount > r.faults.size() && !report.json())
                complain(image + ": and " + std::to_string(r.faultCount - r.faults.size()) +
                         " more damaged records");
            report.summary("corrupt", r);
            return kCorrupt;
        }
        case volume::ImageState::TornTail:
            // The tail runs from the fault to the end of the image: a size of 10000 with the fault
            // at 9600 gives 400 bytes.
            report.finding("torn tail", "torn tail", r.faultOffset, r.faultReason, nullptr,
                           " (" + std::to_string(r.imageSize - r.faultOffset) +
                               " bytes of an unfinished write, cut at the next write)");
            report.summary("torn tail", r);
            return kTornTail;
        case volume::ImageState::Clean:
            break;
    }
    // Looked at for a clean image only; with damage or a torn tail the command has already
    // returned, and the erasure goes unmentioned.
    if (r.erasureUnfinished) {
        report.unfinishedErasure();
        report.summary("erasure unfinished", r);
        return kUnfinished;
    }
    // The summary object takes the place of the sentence below, so standard output holds nothing
    // but JSON.
    if (report.json()) {
        report.summary("ok", r);
        return kOk;
    }
    std::cout << image << ": ok: " << r.records << " records, " << r.imageSize << " of "
              << r.capacity << " bytes; "
              << (r.initialised ? "label \"" + cp437ToLocale(r.label) + "\""
                                : std::string("not initialised"))
              << "; " << r.directories << " directories, " << r.files << " files, " << r.versions
              << " versions (" << r.incomplete << " incomplete, " << r.shared << " shared), "
              << r.erased << " erased\n";
    return kOk;
}

// checkCommand asks for "quick" and "json" by these same spellings, so a rename has to be made in
// both places.
constexpr OptionSpec kOptions[] = {
    {"quick", 0, nullptr, "check what a mount checks: the records, not the data they hold"},
    {"json", 0, nullptr, "one JSON object a finding, then a summary (names in UTF-8)"},
    kQuietOption,
    kWaitOption,
};

}  // namespace

const Command kCheckCommand{"check",
                            "IMAGE",
                            "verify every record and every byte of the image",
                            {kOptions, 1, 1},
                            checkCommand};

}  // namespace voltool
