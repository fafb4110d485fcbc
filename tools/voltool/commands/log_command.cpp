// voltool log: the volume's history from its chain of records, one line per event.
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/held_output.h"
#include "tools/voltool/json_line.h"
#include "tools/voltool/locale_text.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"
#include "volume/check.h"
#include "volume/dos_stamp.h"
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

    // Points to a string literal and is not owned, so whatever is assigned here must outlive the
    // event.
    const char* kind = "";
    std::string text;
    std::string fields;  // ,"name":value ...

    // Each field brings its own leading comma, because print appends them straight after the
    // "event" value. Strings are quoted by jsonString; the overload below writes numbers bare, as
    // in ,"size":5.
    void add(const char* name, const std::string& value) {
        fields += std::string(",\"") + name + "\":" + jsonString(value);
    }
    void add(const char* name, uint64_t value) {
        fields += std::string(",\"") + name + "\":" + std::to_string(value);
    }
};

// Writes `value` right-aligned in `width` columns.
void appendNumber(std::string& out, uint64_t value, size_t width = 0) {
    // The largest 64-bit value has 20 digits, so 24 places are enough.
    char digits[24];
    size_t n = 0;
    // Digits come out lowest first and are written back in reverse. The test stands at the end so
    // that zero still gives one digit. With width 6, 42 becomes four spaces and "42"; a number
    // wider than its column is written whole.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (width > n) out.append(width - n, ' ');
    while (n > 0) out += digits[--n];
}

// "YYYY-MM-DD HH:MM:SS", as showStamp makes it, without a format to read each time.
void appendStamp(std::string& out, uint16_t time, uint16_t date) {
    volume::DosMoment m = volume::unpackDosStamp({time, date});
    // Writes the last two digits of value, so the year takes two calls: 1994 / 100 gives "19",
    // then 1994 itself gives "94".
    auto two = [&](int value) {
        out += static_cast<char>('0' + value / 10 % 10);
        out += static_cast<char>('0' + value % 10);
    };
    two(m.year / 100);
    two(m.year);
    out += '-';
    two(m.month);
    out += '-';
    two(m.day);
    out += ' ';
    two(m.hour);
    out += ':';
    two(m.minute);
    out += ':';
    two(m.second);
}

// Prints each event as the chain is walked. Whether a version is left incomplete is
// known only at its commit or at the chain's end, and the line that says so belongs
// just after its last record; so while a version is open what follows its start is held,
// and let go at its commit (or, with that line put in, at the end).
class HistoryPrinter {
  public:
    // An empty within means the whole volume; otherwise only events touching that path or what
    // lies below it are shown.
    HistoryPrinter(std::string within, bool json) : within_(std::move(within)), json_(json) {}

    // Prints what the event just taken into `now` says, if anything of it is shown.
    void record(const volume::HistoryEvent& event, const ChainHistory& now) {
        // An event that is not shown still passes through the switch below, since it may move or
        // close an open version.
        Event e;
        if (describe(event, now, e))
            print(out_.text(), event.sequence, event.offset, event.stamped, event.time, event.date,
                  e);
        out_.made();
        auto id = static_cast<uint32_t>(event.subject);
        switch (event.kind) {
            case Kind::Started:
                // Only versions that are shown are tracked. Tracking the others would hold back
                // output for them and end in "incomplete" lines for files outside the path asked
                // for.
                if (within_.empty() || shown(now.filePath(now.version(id)->file))) {
                    // The mark is taken after the start line has been added, so an "incomplete"
                    // line placed there follows it.
                    open_[id] = {event.sequence, event.offset, out_.mark(), order_++};
                    out_.hold();
                }
                break;
            case Kind::DataWritten:
                // Moves the version's last record and place forward but keeps the order of its
                // start. Versions that are not tracked are not in the map and are passed over.
                if (auto it = open_.find(id); it != open_.end())
                    it->second = {event.sequence, event.offset, out_.mark(), it->second.order};
                break;
            case Kind::Committed:
                // Output is let go only when the last open version commits: if A and B overlap and
                // A commits first, everything stays held until B is done. A commit of an untracked
                // version erases nothing and so releases nothing.
                if (open_.erase(id) && open_.empty()) out_.release();
                break;
            default:
                break;
        }
    }

    // Ends the log: `endings`, each version never committed is said to be left incomplete
    // (false when the history is cut short by damage, and a commit may lie beyond it).
    bool finish(const ChainHistory& final, bool endings) {
        std::vector<std::pair<uint64_t, std::string>> lines;
        // Without endings no lines are made up, but what is held is still released below.
        if (endings) {
            std::vector<std::pair<uint32_t, Open>> left(open_.begin(), open_.end());
            // The map has no order of its own. Sorting by start gives a fixed result, which
            // matters when two versions share a place, since a data record moves the mark without
            // printing a line.
            std::sort(left.begin(), left.end(),
                      [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
            for (const auto& [id, at] : left) {
                const ChainHistory::Version* v = final.version(id);
                Event e("incomplete", volumeText(final.versionName(id)) + " left incomplete, " +
                                          std::to_string(v->size) + " bytes");
                versionFields(final, id, e);
                e.add("size", v->size);
                std::string line;
                // The line carries the sequence and offset of the version's last record. It is not
                // a record itself and has no time of its own, so it is printed as unstamped.
                print(line, at.sequence, at.offset, false, 0, 0, e);
                lines.emplace_back(at.place, std::move(line));
            }
        }
        open_.clear();
        out_.release(std::move(lines));
        // Its result is false when the log could not be written out, which logCommand turns into
        // kIoError.
        return out_.finish();
    }

    uint64_t lines() const { return lines_; }

  private:
    // A version started and not yet committed: its last record, and where the line
    // saying it is left incomplete would go.
    struct Open {
        uint64_t sequence = 0, offset = 0;
        uint64_t place = 0;
        uint64_t order = 0;  // of its start among the others
    };

    bool shown(const std::string& path) const {
        // Being a prefix is not enough; the next character must be a backslash. With within "\A",
        // the path "\A\B.TXT" is shown and "\AB" is not.
        return within_.empty() || path == within_ ||
               (path.size() > within_.size() && path.compare(0, within_.size(), within_) == 0 &&
                path[within_.size()] == '\\');
    }

    static void versionFields(const ChainHistory& h, uint32_t id, Event& e) {
        const ChainHistory::Version* v = h.version(id);
        e.add("path", h.filePath(v->file));
        e.add("version", v->number);
    }

    // Fills e and returns whether the event is to be shown; a false return may leave e filled. The
    // history must already have taken in the event, because its version or directory is looked up
    // there by id.
    bool describe(const volume::HistoryEvent& event, const ChainHistory& h, Event& e) const {
        auto id = static_cast<uint32_t>(event.subject);
        switch (event.kind) {
            case Kind::VolumeMade:
                e = Event{"volume",
                          "volume made, capacity " + std::to_string(h.capacity()) + " bytes"};
                e.add("capacity", h.capacity());
                // Events of the whole volume belong to no path, so they appear only when none was
                // given.
                return within_.empty();
            case Kind::Initialised:
                e = Event{"init", h.label().empty()
                                      ? std::string("initialised, no label")
                                      : "initialised, label \"" + cp437ToLocale(h.label()) + "\""};
                e.add("label", h.label());
                return within_.empty();
            case Kind::DirectoryMade:
                e = Event{"directory", "directory " + volumeText(h.directoryPath(id)) + " made"};
                e.add("path", h.directoryPath(id));
                return shown(h.directoryPath(id));
            case Kind::Started:
            case Kind::Shared: {
                const ChainHistory::Version& v = *h.version(id);
                // The version's own flag chooses the wording, not the kind of event.
                if (!v.shared) {
                    e = Event{"started", volumeText(h.versionName(id)) + " started"};
                    versionFields(h, id, e);
                    return shown(h.filePath(v.file));
                }
                e = Event{"shared", volumeText(h.versionName(id)) + " shared from " +
                                        volumeText(h.versionName(v.source))};
                versionFields(h, id, e);
                e.add("source", h.filePath(h.version(v.source)->file));
                e.add("source_version", h.version(v.source)->number);
                // A shared version is of interest from both ends, so it shows when either its own
                // path or that of its source matches.
                return shown(h.filePath(v.file)) || shown(h.filePath(h.version(v.source)->file));
            }
            case Kind::Committed: {
                const ChainHistory::Version& v = *h.version(id);
                e = Event{"committed", volumeText(h.versionName(id)) + " committed, " +
                                           std::to_string(v.size) + " bytes"};
                versionFields(h, id, e);
                e.add("size", v.size);
                return shown(h.filePath(v.file));
            }
            case Kind::Erased: {
                // Names and sizes stay in the history; the contents are what was destroyed.
                std::string names, list;
                // One erase record can cover several files. Versions outside the path are left out
                // of both the words and the JSON, and if none remains the event is not shown. Two
                // versions read as "erased \A[1] (5 bytes), \B[2] (7 bytes)".
                for (uint32_t erased : h.erasure(event.subject)->versions) {
                    const ChainHistory::Version& v = *h.version(erased);
                    if (!shown(h.filePath(v.file))) continue;
                    std::string size = std::to_string(v.size);
                    names += (names.empty() ? " " : ", ") + volumeText(h.versionName(erased)) +
                             " (" + size + " bytes)";
                    list += std::string(list.empty() ? "" : ",") +
                            "{\"path\":" + jsonString(h.filePath(v.file)) +
                            ",\"version\":" + std::to_string(v.number) + ",\"size\":" + size + "}";
                }
                e = Event{"erased", "erased" + names};
                // Set directly, because add would quote the array as a string.
                e.fields = ",\"versions\":[" + list + "]";
                return !names.empty();
            }
            case Kind::Wiped: {
                e = Event{"wiped", "zero fill finished for the erase record " +
                                       std::to_string(event.subject)};
                e.add("erase_sequence", event.subject);
                // The line names only the erase record, so the versions of that erasure decide
                // whether it concerns the path; one match is enough.
                for (uint32_t erased : h.erasure(event.subject)->versions)
                    if (shown(h.filePath(h.version(erased)->file))) return true;
                return false;
            }
            // These get no line of their own; a data record only moves its version's place, in
            // record.
            case Kind::FileNamed:
            case Kind::DataWritten:
                break;
        }
        return false;
    }

    // Appends to the string it is given: the running output for an event, or a separate line that
    // finish puts in later.
    void print(std::string& out, uint64_t sequence, uint64_t offset, bool stamped, uint16_t time,
               uint16_t date, const Event& e) {
        // Counts the "incomplete" lines too; logCommand uses the total to tell whether a path
        // matched at all.
        ++lines_;
        if (!json_) {
            appendNumber(out, sequence, 6);
            out += ' ';
            appendNumber(out, offset, 10);
            out += "  ";
            // The dashes with their padding take 19 characters, the width of a stamp, so the text
            // after them stays in its column.
            if (stamped)
                appendStamp(out, time, date);
            else
                out += "-          -       ";
            out += "  ";
            out += e.text;
            out += '\n';
            return;
        }
        out += "{\"sequence\":";
        appendNumber(out, sequence);
        out += ",\"offset\":";
        appendNumber(out, offset);
        if (stamped) {
            std::string stamp;
            appendStamp(stamp, time, date);
            // Character 10 of the stamp is the space between date and time, hence 10 and 11.
            out += ",\"date\":\"" + stamp.substr(0, 10) + "\",\"time\":\"" + stamp.substr(11) + '"';
        } else {
            out += ",\"date\":null,\"time\":null";
        }
        out += ",\"event\":\"";
        out += e.kind;
        out += '"';
        out += e.fields;
        out += "}\n";
    }

    std::string within_;
    bool json_;
    uint64_t lines_ = 0;
    HeldOutput out_;
    // Open versions by id. Output is held exactly while this map has entries, so adding or
    // removing one must go together with hold or release.
    std::unordered_map<uint32_t, Open> open_;
    uint64_t order_ = 0;
};

int logCommand(const Invocation& line) {
    const std::string& image = line.operands[0];
    std::string within;
    bool json = line.has("json");
    if (line.operands.size() > 1) {
        VolumePath path;
        if (!takeVolumePath(line.operands[1], false, path)) return kUsage;
        // The root has an empty path, so naming it is the same as giving no PATH and shows the
        // whole history.
        within = path.path.empty() ? "" : showPath(path.path);
    }
    int code = kOk;
    auto storage = openImage(image, true, code);
    if (!storage) return code;
    auto readError = [&](const ChainEnd& end) {
        complain(image + ": read error: " + end.readFailure.message());
        return kIoError;
    };
    HistoryPrinter printer(within, json);
    ChainHistory history;
    // The walk prints as it goes, with payloads skipped. The callback returns true so that the
    // walk runs on to its end.
    ChainEnd end =
        volume::walkHistory(*storage, volume::DataPayloads::Skip, history,
                            [&](const volume::HistoryEvent& event, const ChainHistory& now) {
                                printer.record(event, now);
                                return true;
                            });
    if (end.how == ChainEnd::How::IoError) {
        // Releases the lines gathered before the failure. Versions still open are not called
        // incomplete, since their commits may lie in what could not be read.
        printer.finish(history, false);
        return readError(end);
    }
    // A break at the very first byte means there is no history to show, so this is told apart from
    // a damaged volume.
    if (end.how == ChainEnd::How::Break && end.offset == 0) {
        complain(image + ": not a volume image: offset 0: " + end.why);
        return kCorrupt;
    }
    int result = kOk;
    // Where the history ends: a torn tail, even one that begins before where the walk
    // stopped (data of an unfinished append, then a record cut short), is no part of it,
    // as a mount cuts it; damage ends it where the walk stopped.
    uint64_t historyEnd = UINT64_MAX;
    // Leaves result alone: a torn tail is reported, but the log still counts as complete and open
    // versions are called incomplete.
    auto torn = [&](uint64_t offset, const std::string& why) {
        complain(image + ": torn tail: offset " + std::to_string(offset) + ": " + why +
                 " (an unfinished write, cut at the next write; not part of the history)");
        historyEnd = offset;
    };
    if (end.how == ChainEnd::How::Break) {
        volume::CheckReport check = volume::checkImage(*storage);
        // The tail must begin no later than where the walk stopped. If the walk broke at 900 and
        // the check finds the tail torn from 700, the history ends at 700 with the check's reason;
        // if both say 900, the walk's own reason is given.
        if (check.state == volume::ImageState::TornTail && check.faultOffset <= end.offset) {
            torn(check.faultOffset, check.faultOffset == end.offset ? end.why : check.faultReason);
        } else {
            complain(image + ": the image is damaged (voltool check tells more); the history " +
                     "ends at offset " + std::to_string(end.offset) + ": " + end.why);
            result = kCorrupt;
        }
    } else if (end.how == ChainEnd::How::End && !end.unfinished.empty()) {
        // The chain ends with data the walk skipped: the mount's verdict says whether its
        // last record is torn.
        volume::CheckReport check = volume::checkImage(*storage, volume::DataPayloads::Skip);
        if (check.state == volume::ImageState::TornTail) torn(check.faultOffset, check.faultReason);
    }
    // Takes in the data the walk left unfinished, up to historyEnd, through the same printer. This
    // must come before finish, which gives the open versions their last record and size and then
    // clears them. A break found here counts as damage.
    if (auto stop =
            volume::takeUnfinished(end, historyEnd, history,
                                   [&](const volume::HistoryEvent& event, const ChainHistory& now) {
                                       printer.record(event, now);
                                       return true;
                                   });
        stop && stop->how == ChainEnd::How::Break) {
        complain(image + ": the image is damaged (voltool check tells more); the history " +
                 "ends at offset " + std::to_string(stop->offset) + ": " + stop->why);
        result = kCorrupt;
    }
    // Only a history that reached its real end can say that a version was left incomplete; after
    // damage the commit may lie further on. A failed write of the log takes precedence over the
    // result so far.
    if (!printer.finish(history, result == kOk)) {
        complain(image + ": the log could not be written out");
        return kIoError;
    }
    // Asked after finish, when all lines have been counted. Without a path an empty log is no
    // error.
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
