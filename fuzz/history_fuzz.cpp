// Image bytes through the history walk (volume/history.h) and voltool log, which prints
// it. Whatever the bytes: the walk reads nothing past the image; its events are the
// chain's records one after another from offset 0, the same whether it verifies the
// data payloads or skips them (and takes the skipped tail after); it stops where asked.
// voltool log --json prints lines that each parse as a JSON object with the documented
// fields of its event and no others, in the chain's order, one for each line of the
// plain log; and of a path, only the events of that path.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/captured_output.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/json_reader.h"
#include "fuzz/memory_directory.h"
#include "tests/volume/fault_storage.h"
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "volume/history.h"

namespace {

using volume::ChainEnd;
using volume::HistoryEvent;
using Bytes = std::vector<uint8_t>;

// What one walk of an image gave: the events of the walk itself come first, those takeUnfinished
// adds follow in the same vector, and `walked` is the index where the second group begins.
struct Walked {
    std::vector<HistoryEvent> events;
    ChainEnd end;
    size_t walked = 0;  // of the events, those the walk gave (the rest: its unfinished tail)
};

// Walks a private copy of the image over read-only storage. `stopAfter` is the index of the last
// event wanted, not a count: with 0 the walk ends once events[0] is kept, and the default never
// stops it.
Walked walk(const Bytes& image, volume::DataPayloads data, size_t stopAfter = SIZE_MAX) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    disk->readOnly = true;
    volume_test::FaultStorage storage(disk);  // fails a read past the image's end
    volume::ChainHistory history;
    Walked w;
    w.end = volume::walkHistory(storage, data, history,
                                [&](const HistoryEvent& e, const volume::ChainHistory&) {
                                    w.events.push_back(e);
                                    // Tested after the push, so the event that ends the walk is
                                    // already kept. With stopAfter 4, the fifth push makes the
                                    // size 5, 5 <= 4 fails, and events[4] is the last.
                                    return w.events.size() <= stopAfter;
                                });
    FUZZ_CHECK(w.end.how != ChainEnd::How::IoError,
               "the walk read past the image: " + w.end.readFailure.message());
    w.walked = w.events.size();
    // A walk that was told to stop takes no tail, which would put events after the one it stopped
    // at. The tail goes through the same `history` the walk used.
    if (w.end.how != ChainEnd::How::Stopped) {
        auto stop = volume::takeUnfinished(w.end, UINT64_MAX, history,
                                           [&](const HistoryEvent& e, const volume::ChainHistory&) {
                                               w.events.push_back(e);
                                               return true;
                                           });
        // This callback accepts every event, so a stop here cannot be its doing; apart from no
        // result, only a break in the chain is accepted.
        FUZZ_CHECK(!stop || stop->how == ChainEnd::How::Break, "the unfinished tail stopped");
    }
    return w;
}

// Names an event in failure messages. FUZZ_CHECK evaluates its detail only when the condition
// fails, so building this text costs a passing input nothing.
std::string eventAt(const HistoryEvent& e) {
    return "the event of record " + std::to_string(e.sequence) + " at offset " +
           std::to_string(e.offset);
}

// Walks the image whole twice, skipping and then verifying the data, and compares the two event by
// event; a third walk is stopped partway and held against the first.
void checkWalks(const Bytes& image) {
    const Walked skipped = walk(image, volume::DataPayloads::Skip);
    const Walked verified = walk(image, volume::DataPayloads::Verify);
    // Where the next event must begin. If event 0 ends at 64, event 1 must have sequence 1 and
    // offset 64; a gap, an overlap or a missing record breaks the run. The tail's events are held
    // to this too.
    uint64_t next = 0;
    for (size_t i = 0; i < skipped.events.size(); ++i) {
        const HistoryEvent& e = skipped.events[i];
        FUZZ_CHECK(e.sequence == i && e.offset == next && e.end > e.offset && e.end <= image.size(),
                   eventAt(e) + " ending at " + std::to_string(e.end) + " is not the next record");
        next = e.end;
    }
    // Must come before the loop below, which indexes both lists by the length of the first.
    FUZZ_CHECK(skipped.events.size() == verified.events.size(),
               std::to_string(skipped.events.size()) + " events skipping the data, " +
                   std::to_string(verified.events.size()) + " verifying it");
    for (size_t i = 0; i < skipped.events.size(); ++i) {
        const HistoryEvent &a = skipped.events[i], &b = verified.events[i];
        FUZZ_CHECK(a.kind == b.kind && a.end == b.end && a.subject == b.subject &&
                       a.stamped == b.stamped && a.time == b.time && a.date == b.date,
                   eventAt(a) + ": another event when the data is verified");
        // Only this kind of event is held to `dataRead`: false when payloads are skipped, true
        // when verified. It is the one difference allowed between the two walks among the fields
        // compared here.
        FUZZ_CHECK(a.kind != HistoryEvent::Kind::DataWritten || (!a.dataRead && b.dataRead),
                   eventAt(a) + ": its data read when skipped, or not when verified");
    }
    FUZZ_CHECK(skipped.end.how == verified.end.how && skipped.end.offset == verified.end.offset,
               "the walks end apart: at " + std::to_string(skipped.end.offset) + " and " +
                   std::to_string(verified.end.offset));
    // `next` is now the end of the last event, so a walk that claims to have reached the end must
    // have covered every byte with its events.
    if (skipped.end.how == ChainEnd::How::End)
        FUZZ_CHECK(skipped.end.offset == image.size() && next == image.size(),
                   "an end before the image's end");
    // With no event from the walk itself there is nowhere to stop, and the remainder below would
    // divide by zero.
    if (skipped.walked == 0) return;
    // Stopped after an event the walk gives: there.
    const size_t stop = image.size() % skipped.walked;
    // The stopping place comes from the input alone, so a kept input repeats it: 1000 bytes and 6
    // walked events give 1000 % 6 = 4, and the walk ends with events[4]. The divisor is `walked`,
    // not the number of events, because the walk never offers the tail's events to the callback.
    const Walked stopped = walk(image, volume::DataPayloads::Skip, stop);
    const HistoryEvent& last = skipped.events[stop];
    // The end names the record that would come next: the offset where the last event ends, and its
    // sequence plus one. Even when the stop falls on the walk's final event, it must report
    // Stopped.
    FUZZ_CHECK(stopped.end.how == ChainEnd::How::Stopped && stopped.end.offset == last.end &&
                   stopped.end.sequence == last.sequence + 1,
               "stopped after " + eventAt(last) + ", but not there");
}

// Splits at newlines and drops them. A final newline adds no empty line, and a last line lacking
// one is still returned, so checkLog tests for that newline itself.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using Kind = fuzzing::json::Value::Kind;

// A position past the end of `s` counts as no digit, so a short text fails and is not read out of
// range.
bool digitsAt(const std::string& s, std::initializer_list<size_t> at) {
    for (size_t i : at)
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    return true;
}

// One line of log --json: the fields every event has, then its own, and nothing else.
// Returns the object's path fields, for a log of one path.
fuzzing::json::Value checkedLine(const std::string& line, uint64_t imageSize) {
    fuzzing::json::Value v;
    std::string why;
    FUZZ_CHECK(fuzzing::json::Reader(line).read(v, why) && v.kind == Kind::Object,
               "no JSON object: " + why + ": " + line);
    const auto* sequence = v.member("sequence");
    const auto* offset = v.member("offset");
    const auto* date = v.member("date");
    const auto* time = v.member("time");
    const auto* event = v.member("event");
    // The count() tests come before std::stoull, which throws on text that is no number; checkLog
    // converts both fields again and relies on this check.
    FUZZ_CHECK(sequence && sequence->count() && offset && offset->count() &&
                   std::stoull(offset->text) < imageSize,
               "sequence or offset: " + line);
    // A record has both date and time or neither; one null beside one text fails. Text must have
    // the shape 1994-03-07 and 12:30:00, but only the shape is tested: 9999-99-99 would pass.
    const bool bothNull = date && time && date->kind == Kind::Null && time->kind == Kind::Null;
    const bool bothText = date && time && date->kind == Kind::String &&
                          time->kind == Kind::String && date->text.size() == 10 &&
                          time->text.size() == 8 &&
                          digitsAt(date->text, {0, 1, 2, 3, 5, 6, 8, 9}) && date->text[4] == '-' &&
                          date->text[7] == '-' && digitsAt(time->text, {0, 1, 3, 4, 6, 7}) &&
                          time->text[2] == ':' && time->text[5] == ':';
    FUZZ_CHECK(bothNull || bothText, "date and time: " + line);
    FUZZ_CHECK(event && event->kind == Kind::String, "no event: " + line);
    struct Fields {
        const char* event;
        std::vector<std::pair<const char*, Kind>> own;
    };
    // One row for each event name, listing the fields it has beyond the five common to all. A new
    // event or field in the log needs its entry here, or the checks below end the run.
    static const Fields kEvents[] = {
        {"volume", {{"capacity", Kind::Number}}},
        {"init", {{"label", Kind::String}}},
        {"directory", {{"path", Kind::String}}},
        {"started", {{"path", Kind::String}, {"version", Kind::Number}}},
        {"committed", {{"path", Kind::String}, {"version", Kind::Number}, {"size", Kind::Number}}},
        {"shared",
         {{"path", Kind::String},
          {"version", Kind::Number},
          {"source", Kind::String},
          {"source_version", Kind::Number}}},
        {"incomplete", {{"path", Kind::String}, {"version", Kind::Number}, {"size", Kind::Number}}},
        {"erased", {{"versions", Kind::Array}}},
        {"wiped", {{"erase_sequence", Kind::Number}}},
    };
    const Fields* fields = nullptr;
    for (const Fields& f : kEvents)
        if (event->text == f.event) fields = &f;
    FUZZ_CHECK(fields != nullptr, "an event not documented: " + line);
    // The count and the loop below work together: "committed" must have 5 + 3 = 8 members. An
    // extra field upsets the count, and a misnamed one keeps the count but is not found by name.
    FUZZ_CHECK(v.members.size() == 5 + fields->own.size(), "fields not documented: " + line);
    for (const auto& [name, kind] : fields->own) {
        const auto* field = v.member(name);
        FUZZ_CHECK(field && field->kind == kind && (kind != Kind::Number || field->count()),
                   std::string("the field ") + name + ": " + line);
        // Every text field in the table but the label is a path from the root, so it starts with a
        // backslash. A label may be anything, even empty.
        if (kind == Kind::String && std::string(name) != "label")
            FUZZ_CHECK(!field->text.empty() && field->text[0] == '\\', "a path: " + line);
    }
    if (const auto* versions = v.member("versions"))
        for (const fuzzing::json::Value& item : versions->items) {
            const auto* path = item.member("path");
            const auto* version = item.member("version");
            const auto* size = item.member("size");
            FUZZ_CHECK(item.kind == Kind::Object && item.members.size() == 3 && path &&
                           path->kind == Kind::String && !path->text.empty() &&
                           path->text[0] == '\\' && version && version->count() && size &&
                           size->count(),
                       "an erased version: " + line);
        }
    return v;
}

// Whether `path` is `within` or lies below it.
bool under(const std::string& path, const std::string& within) {
    // The added backslash keeps a longer name from matching: within "\D", "\D\A.TXT" lies below
    // but "\DATA" does not. rfind from position 0 tests only the start of the text.
    return path == within || path.rfind(within + "\\", 0) == 0;
}

// Runs the log command three times on the file at `path`: as JSON, as words, and as JSON for one
// directory. The file must already hold the image; `image` itself serves only for its size.
void checkLog(const Bytes& image, const std::string& path) {
    static fuzzing::CapturedOutput captured;
    auto log = [&](std::vector<std::string> operands, bool json, std::string& out,
                   std::string& err) {
        voltool::Invocation line;
        line.operands = std::move(operands);
        if (json) line.set("json", "");
        return captured.run([&] { return voltool::kLogCommand.run(line); }, out, err);
    };
    std::string out, err, plain, plainErr;
    // A corrupt image is an ordinary result for arbitrary bytes, and what was printed for it is
    // still checked in full.
    const int code = log({path}, true, out, err);
    FUZZ_CHECK(code == voltool::kOk || code == voltool::kCorrupt,
               "log --json exits " + std::to_string(code) + ": " + err);
    FUZZ_CHECK(log({path}, false, plain, plainErr) == code && plainErr == err,
               "log and log --json end apart");
    const std::vector<std::string> lines = linesOf(out), plainLines = linesOf(plain);
    // Equal counts let the loop below pair the two outputs by index.
    FUZZ_CHECK(lines.size() == plainLines.size(),
               std::to_string(lines.size()) + " lines of JSON, " +
                   std::to_string(plainLines.size()) + " of words");
    FUZZ_CHECK(out.empty() || out.back() == '\n', "the last line without its end");
    uint64_t lastSequence = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        fuzzing::json::Value v = checkedLine(lines[i], image.size());
        const uint64_t sequence = std::stoull(v.member("sequence")->text);
        // Equal numbers pass, so several lines may belong to one record; only a step backwards
        // fails.
        FUZZ_CHECK(sequence >= lastSequence, "out of order: " + lines[i]);
        lastSequence = sequence;
        // The words' line opens with the same record and offset.
        std::istringstream words(plainLines[i]);
        uint64_t s = 0, o = 0;
        words >> s >> o;
        FUZZ_CHECK(s == sequence && o == std::stoull(v.member("offset")->text),
                   "the words' line is another record's: " + plainLines[i] + " / " + lines[i]);
    }

    // Of one directory only: the events of what lies there.
    const std::string within = "\\D";
    std::string only, onlyErr;
    // A refusal is accepted too, but only if nothing was printed before it.
    const int onlyCode = log({path, within}, true, only, onlyErr);
    FUZZ_CHECK(onlyCode == voltool::kOk || onlyCode == voltool::kCorrupt ||
                   (onlyCode == voltool::kRefused && only.empty()),
               "log " + within + " exits " + std::to_string(onlyCode) + ": " + onlyErr);
    for (const std::string& line : linesOf(only)) {
        fuzzing::json::Value v = checkedLine(line, image.size());
        const std::string& event = v.member("event")->text;
        FUZZ_CHECK(event != "volume" && event != "init", "of the whole volume: " + line);
        if (const auto* p = v.member("path")) {
            const auto* source = v.member("source");
            // A shared version belongs to the log of either side: path "\X\A" with source "\D\B"
            // is rightly listed for "\D". An event with neither a path nor versions, such as
            // "wiped", is not tested for place.
            FUZZ_CHECK(under(p->text, within) || (source && under(source->text, within)),
                       "another path's event: " + line);
        }
        if (const auto* versions = v.member("versions")) {
            // An erasure is listed only with the versions that lay under the path, so at least one
            // must remain and none may come from elsewhere.
            FUZZ_CHECK(!versions->items.empty(), "an erasure of nothing there: " + line);
            for (const fuzzing::json::Value& item : versions->items)
                FUZZ_CHECK(under(item.member("path")->text, within),
                           "another path's erasure: " + line);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes image(data, data + size);
    checkWalks(image);
    // The name is made once and each input's bytes are written to it, which has to happen before
    // checkLog has the command open the file.
    static const std::string path = fuzzing::scratchPath("fuzz-history").string() + ".img";
    FUZZ_CHECK(fuzzing::writeWhole(path, data, size), "the image file could not be written");
    voltool::setLockWait(std::chrono::milliseconds(0));
    checkLog(image, path);
    return 0;
}
