// voltool log: the volume's history from its chain of records, one line per event.
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <map>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/json_line.h"
#include "tools/voltool/locale_text.h"
#include "tools/voltool/session.h"
#include "tools/voltool/volume_path.h"
#include "volume/check.h"
#include "volume/history.h"

namespace voltool {
namespace {

using volume::ChainEnd;
using volume::ChainHistory;
using Kind = volume::HistoryEvent::Kind;

// One line of the log, in words and as the fields of a JSON object.
struct Event {
    Event() = default;
    Event(const char* kind, std::string text) : kind(kind), text(std::move(text)) {}

    const char* kind = "";
    std::string text;
    std::string fields;  // ,"name":value ...

    void add(const char* name, const std::string& value) {
        fields += std::string(",\"") + name + "\":" + jsonString(value);
    }
    void add(const char* name, uint64_t value) {
        fields += std::string(",\"") + name + "\":" + std::to_string(value);
    }
};

class HistoryPrinter {
  public:
    // `endings`: a version not committed by the end of `final` was left incomplete (false
    // when the history is cut short by damage, and a commit may lie beyond it).
    HistoryPrinter(const ChainHistory& final, bool endings, std::string within, bool json)
        : final_(final), endings_(endings), within_(std::move(within)), json_(json) {}

    // Prints what the event just taken into `now` says, if anything of it is shown.
    void record(const volume::HistoryEvent& event, const ChainHistory& now) {
        Event e;
        if (describe(event, now, e))
            print(event.sequence, event.offset, event.stamped, event.time, event.date, e);
        // A version never committed stays incomplete: said after its last record.
        if (endings_ && (event.kind == Kind::Started || event.kind == Kind::Shared ||
                         event.kind == Kind::DataWritten)) {
            auto id = static_cast<uint32_t>(event.subject);
            const ChainHistory::Version* v = final_.version(id);
            if (v && !v->committed && v->lastSequence == event.sequence &&
                shown(final_.filePath(v->file))) {
                Event left("incomplete", final_.versionName(id) + " left incomplete, " +
                                             std::to_string(v->size) + " bytes");
                versionFields(final_, id, left);
                left.add("size", v->size);
                print(event.sequence, event.offset, false, 0, 0, left);
            }
        }
    }

    uint64_t lines() const { return lines_; }

  private:
    bool shown(const std::string& path) const {
        return within_.empty() || path == within_ ||
               (path.size() > within_.size() && path.compare(0, within_.size(), within_) == 0 &&
                path[within_.size()] == '\\');
    }

    static void versionFields(const ChainHistory& h, uint32_t id, Event& e) {
        const ChainHistory::Version* v = h.version(id);
        e.add("path", h.filePath(v->file));
        e.add("version", v->number);
    }

    bool describe(const volume::HistoryEvent& event, const ChainHistory& h, Event& e) const {
        auto id = static_cast<uint32_t>(event.subject);
        switch (event.kind) {
            case Kind::VolumeMade:
                e = Event{"volume",
                          "volume made, capacity " + std::to_string(h.capacity()) + " bytes"};
                e.add("capacity", h.capacity());
                return within_.empty();
            case Kind::Initialised:
                e = Event{"init", h.label().empty()
                                      ? std::string("initialised, no label")
                                      : "initialised, label \"" + cp437ToLocale(h.label()) + "\""};
                e.add("label", h.label());
                return within_.empty();
            case Kind::DirectoryMade:
                e = Event{"directory", "directory " + h.directoryPath(id) + " made"};
                e.add("path", h.directoryPath(id));
                return shown(h.directoryPath(id));
            case Kind::Started:
            case Kind::Shared: {
                const ChainHistory::Version& v = *h.version(id);
                if (!v.shared) {
                    e = Event{"started", h.versionName(id) + " started"};
                    versionFields(h, id, e);
                    return shown(h.filePath(v.file));
                }
                e = Event{"shared", h.versionName(id) + " shared from " + h.versionName(v.source)};
                versionFields(h, id, e);
                e.add("source", h.filePath(h.version(v.source)->file));
                e.add("source_version", h.version(v.source)->number);
                return shown(h.filePath(v.file)) || shown(h.filePath(h.version(v.source)->file));
            }
            case Kind::Committed: {
                const ChainHistory::Version& v = *h.version(id);
                e = Event{"committed",
                          h.versionName(id) + " committed, " + std::to_string(v.size) + " bytes"};
                versionFields(h, id, e);
                e.add("size", v.size);
                return shown(h.filePath(v.file));
            }
            case Kind::Erased: {
                // Names and sizes stay in the history; the contents are what was destroyed.
                std::string names, list;
                for (uint32_t erased : h.erasure(event.subject)->versions) {
                    const ChainHistory::Version& v = *h.version(erased);
                    if (!shown(h.filePath(v.file))) continue;
                    std::string size = std::to_string(v.size);
                    names += (names.empty() ? " " : ", ") + h.versionName(erased) + " (" + size +
                             " bytes)";
                    list += std::string(list.empty() ? "" : ",") +
                            "{\"path\":" + jsonString(h.filePath(v.file)) +
                            ",\"version\":" + std::to_string(v.number) + ",\"size\":" + size + "}";
                }
                e = Event{"erased", "erased" + names};
                e.fields = ",\"versions\":[" + list + "]";
                return !names.empty();
            }
            case Kind::Wiped: {
                e = Event{"wiped", "zero fill finished for the erase record " +
                                       std::to_string(event.subject)};
                e.add("erase_sequence", event.subject);
                for (uint32_t erased : h.erasure(event.subject)->versions)
                    if (shown(h.filePath(h.version(erased)->file))) return true;
                return false;
            }
            case Kind::FileNamed:
            case Kind::DataWritten:
                break;
        }
        return false;
    }

    void print(uint64_t sequence, uint64_t offset, bool stamped, uint16_t time, uint16_t date,
               const Event& e) {
        ++lines_;
        std::string stamp = stamped ? showStamp(time, date) : "-          -       ";
        if (!json_) {
            char head[64];
            std::snprintf(head, sizeof head, "%6" PRIu64 " %10" PRIu64 "  ", sequence, offset);
            std::cout << head << stamp << "  " << e.text << '\n';
            return;
        }
        std::string day = "null", clock = "null";
        if (stamped) {
            day = '"' + stamp.substr(0, 10) + '"';
            clock = '"' + stamp.substr(11) + '"';
        }
        std::cout << "{\"sequence\":" << sequence << ",\"offset\":" << offset << ",\"date\":" << day
                  << ",\"time\":" << clock << ",\"event\":\"" << e.kind << '"' << e.fields << "}\n";
    }

    const ChainHistory& final_;
    bool endings_;
    std::string within_;
    bool json_;
    uint64_t lines_ = 0;
};

int logCommand(const Invocation& line) {
    const std::string& image = line.operands[0];
    std::string within;
    bool json = line.has("json");
    if (line.operands.size() > 1) {
        VolumePath path;
        if (!takeVolumePath(line.operands[1], false, path)) return kUsage;
        within = path.path.empty() ? "" : showPath(path.path);
    }
    int code = kOk;
    auto storage = openImage(image, true, code);
    if (!storage) return code;
    auto readError = [&](const ChainEnd& end) {
        complain(image + ": read error: " + end.readFailure.message());
        return kIoError;
    };
    // The first walk learns how each version ended, so that one left incomplete is said
    // in its place; the second prints.
    ChainHistory final;
    ChainEnd end = volume::walkHistory(*storage, volume::DataPayloads::Skip, final,
                                       [](const auto&, const auto&) { return true; });
    if (end.how == ChainEnd::How::IoError) return readError(end);
    if (end.how == ChainEnd::How::Break && end.offset == 0) {
        complain(image + ": not a volume image: offset 0: " + end.why);
        return kCorrupt;
    }
    int result = kOk;
    if (end.how == ChainEnd::How::Break) {
        volume::CheckReport check = volume::checkImage(*storage);
        if (check.state == volume::ImageState::TornTail && check.faultOffset == end.offset) {
            complain(image + ": torn tail: offset " + std::to_string(end.offset) + ": " + end.why +
                     " (an unfinished write, cut at the next write; not part of the history)");
        } else {
            complain(image + ": the image is damaged (voltool check tells more); the history " +
                     "ends at offset " + std::to_string(end.offset) + ": " + end.why);
            result = kCorrupt;
        }
    }
    HistoryPrinter printer(final, result == kOk, within, json);
    ChainHistory now;
    ChainEnd again =
        volume::walkHistory(*storage, volume::DataPayloads::Skip, now,
                            [&](const volume::HistoryEvent& event, const ChainHistory& history) {
                                printer.record(event, history);
                                return true;
                            });
    if (again.how == ChainEnd::How::IoError) return readError(again);
    if (!within.empty() && printer.lines() == 0) {
        complain(image + ": " + within + ": nothing of that name in the volume's history");
        return kRefused;
    }
    return result;
}

constexpr OptionSpec kOptions[] = {
    {"json", 0, nullptr, "one JSON object a line"},
    kWaitOption,
};

}  // namespace

const Command kLogCommand{"log",
                          "IMAGE [\\PATH]",
                          "the volume's history, one line an event (of PATH only)",
                          {kOptions, 1, 2},
                          logCommand};
}  // namespace voltool
