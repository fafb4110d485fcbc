/*
 * Rebuilds what happened to a volume by replaying its chain of records in order. A scanner yields
 * one record at a time; each is taken into the tables of directories, files, versions and
 * erasures, then turned into an event and handed with the updated history to the caller's
 * callback. Later records refer to earlier ones by id, so records must be taken in chain order or
 * they are refused as naming something that does not exist. Data records whose payload was skipped
 * wait until a further record follows them; those left at the end go back to the caller.
 */
#include "volume/history.h"

#include <optional>
#include <vector>

#include "volume/record_visit.h"

namespace volume {

// Each handler looks up the ids it needs before it changes a table, so a record refused for a
// missing id leaves the history as it was. The event is then only partly filled, with its kind
// still the default.
Status ChainHistory::add(const ScannedRecord& record, HistoryEvent& event) {
    using Kind = HistoryEvent::Kind;
    event = HistoryEvent{};
    event.sequence = record.header.sequence;
    event.offset = record.offset;
    event.end = record.offset + kHeaderSize + record.header.payloadLength;
    auto missing = [&](const char* what, uint64_t id) {
        return Status(Code::Corrupt, std::string(recordTypeName(record.header.type)) +
                                         " record names " + what + " " + std::to_string(id) +
                                         ", which does not exist");
    };
    // Handlers of records without a time do not call this, and their events keep stamped false.
    auto stamp = [&](uint16_t time, uint16_t date) {
        event.stamped = true;
        event.time = time;
        event.date = date;
    };
    return visitRecord(record, Overloaded{
                                   [&](const VolumeRecord& r) {
                                       capacity_ = r.capacity;
                                       event.kind = Kind::VolumeMade;
                                       return Status();
                                   },
                                   [&](const InitRecord& r) {
                                       label_ = r.label;
                                       stamp(r.time, r.date);
                                       event.kind = Kind::Initialised;
                                       return Status();
                                   },
                                   [&](const DirectoryRecord& r) {
                                       const std::string* parent = directories_.find(r.parent);
                                       if (!parent) return missing("directory", r.parent);
                                       // The root's path is stored empty, so "DIR" under it
                                       // becomes "\DIR" and "SUB" under that becomes "\DIR\SUB",
                                       // with no doubled separator.
                                       directories_.put(r.id, *parent + "\\" + r.name);
                                       stamp(r.time, r.date);
                                       event.kind = Kind::DirectoryMade;
                                       event.subject = r.id;
                                       return Status();
                                   },
                                   [&](const FileRecord& r) {
                                       if (!directories_.contains(r.parent))
                                           return missing("directory", r.parent);
                                       // Only the parent's id is kept; filePath joins the two when
                                       // asked.
                                       files_.put(r.id, {r.parent, r.name});
                                       event.kind = Kind::FileNamed;
                                       event.subject = r.id;
                                       return Status();
                                   },
                                   [&](const VersionRecord& r) {
                                       if (!files_.contains(r.file)) return missing("file", r.file);
                                       Version v;
                                       v.file = r.file;
                                       v.number = r.number;
                                       v.shared = r.kind == VersionKind::Shared;
                                       v.dataOwner = r.id;
                                       if (v.shared) {
                                           const Version* source = versions_.find(r.source);
                                           if (!source) return missing("version", r.source);
                                           v.source = r.source;
                                           // Taking the source's owner, not the source, keeps
                                           // shares one step from their data: if 2 shares 1 and 3
                                           // shares 2, version 3 gets dataOwner 1.
                                           v.dataOwner = source->dataOwner;
                                           v.size = source->size;
                                           v.committed = true;
                                       }
                                       // A record that gives an id again keeps the count of
                                       // the versions that use the data under it.
                                       if (const Version* before = versions_.find(r.id))
                                           v.liveUsers = before->liveUsers;
                                       versions_.put(r.id, v);
                                       // The look-up must follow the put, because an unshared
                                       // version is its own owner: its count goes from 0 to 1
                                       // here. A first share of it then raises that count to 2 and
                                       // leaves its own at 0.
                                       if (Version* owner = versions_.find(v.dataOwner))
                                           ++owner->liveUsers;
                                       stamp(r.time, r.date);
                                       event.kind = v.shared ? Kind::Shared : Kind::Started;
                                       event.subject = r.id;
                                       return Status();
                                   },
                                   [&](const DataRecord& d) {
                                       Version* owner = versions_.find(d.owner);
                                       if (!owner) return missing("version", d.owner);
                                       // Until the commit, the size is the sum so far: data
                                       // records of 100 and 50 bytes give 150.
                                       owner->size += d.length;
                                       event.kind = Kind::DataWritten;
                                       event.subject = d.owner;
                                       event.dataRead = record.payloadRead;
                                       // A payload that failed its checksum is reported, not
                                       // refused here, and its length counts all the same.
                                       event.dataOk = record.payloadOk;
                                       event.dataZero = record.payloadZero;
                                       return Status();
                                   },
                                   [&](const CommitRecord& r) {
                                       Version* v = versions_.find(r.version);
                                       if (!v) return missing("version", r.version);
                                       v->committed = true;
                                       // The size named by the commit replaces the running sum;
                                       // the two are not compared here.
                                       v->size = r.size;
                                       stamp(r.time, r.date);
                                       event.kind = Kind::Committed;
                                       event.subject = r.version;
                                       return Status();
                                   },
                                   [&](const EraseRecord& r) {
                                       // Every id is checked before the first is marked; otherwise
                                       // a missing id late in the list would leave the earlier
                                       // ones erased by a refused record.
                                       for (uint32_t id : r.versions)
                                           if (!versions_.contains(id))
                                               return missing("version", id);
                                       uint64_t sequence = record.header.sequence;
                                       for (uint32_t id : r.versions) {
                                           Version& v = *versions_.find(id);
                                           // A version named twice, or erased by an earlier
                                           // record, must not lower its owner's count again.
                                           if (v.erased) continue;
                                           v.erased = true;
                                           // The owner may itself be erased while shares still use
                                           // its data. If 2 shares the data of 1, erasing 1 takes
                                           // the count from 2 to 1 and frees nothing; erasing 2
                                           // takes it to 0, and that second erasure is noted under
                                           // owner 1.
                                           Version* owner = versions_.find(v.dataOwner);
                                           if (owner && --owner->liveUsers == 0)
                                               freed_[v.dataOwner] = sequence;
                                       }
                                       erasures_[sequence] = {record.offset, sequence, r.versions};
                                       event.kind = Kind::Erased;
                                       event.subject = sequence;
                                       return Status();
                                   },
                                   [&](const WipedRecord& r) {
                                       // A wipe changes no table; it only has to name an erasure
                                       // already taken in, so that the event's subject can be
                                       // looked up with erasure().
                                       if (!erasures_.count(r.eraseSequence))
                                           return missing("erase record", r.eraseSequence);
                                       event.kind = Kind::Wiped;
                                       event.subject = r.eraseSequence;
                                       return Status();
                                   },
                               });
}

std::string ChainHistory::directoryPath(uint32_t id) const {
    const std::string* d = directories_.find(id);
    // An unknown id gives "?" rather than an error, so a path can be shown in any case.
    if (!d) return "?";
    return d->empty() ? "\\" : *d;
}

std::string ChainHistory::filePath(uint32_t file) const {
    const File* f = files_.find(file);
    if (!f) return "?";
    // The directory's path as it is now: a sound chain never names a directory again.
    const std::string* parent = directories_.find(f->parent);
    return (parent ? *parent : std::string("?")) + "\\" + f->name;
}

std::string ChainHistory::versionName(uint32_t id) const {
    const Version* v = version(id);
    // The brackets hold the version's number within its file, not its id: "\DIR\NAME.EXT[3]".
    return v ? filePath(v->file) + "[" + std::to_string(v->number) + "]" : "?";
}

// Null when no record gave this id; an erased version is still found, since erasing only sets its
// flag.
const ChainHistory::Version* ChainHistory::version(uint32_t id) const {
    return versions_.find(id);
}

const ChainHistory::Erasure* ChainHistory::erasure(uint64_t sequence) const {
    auto e = erasures_.find(sequence);
    return e == erasures_.end() ? nullptr : &e->second;
}

// Wants a Version::dataOwner: the users of shared data are counted under the owner, so a share's
// own id does not lead to the erasure that freed its bytes.
const ChainHistory::Erasure* ChainHistory::freedBy(uint32_t dataOwner) const {
    auto f = freed_.find(dataOwner);
    return f == freed_.end() ? nullptr : erasure(f->second);
}

namespace {

// Takes one record into the history and hands its event on; the end of the walk when
// the history refuses it or the caller stops.
std::optional<ChainEnd> deliver(
    const ScannedRecord& record, ChainHistory& history,
    const std::function<bool(const HistoryEvent&, const ChainHistory&)>& each) {
    HistoryEvent event;
    ChainEnd end;
    // The end names the refused record itself, and the callback is not called for it.
    if (Status s = history.add(record, event); !s.ok()) {
        end.how = ChainEnd::How::Break;
        end.refused = true;
        end.why = s.message();
        end.offset = record.offset;
        end.sequence = record.header.sequence;
        return end;
    }
    // The record is already in the history here, so the end lies just past it: a stop at sequence
    // 7 reports 8.
    if (!each(event, history)) {
        end.how = ChainEnd::How::Stopped;
        end.offset = event.end;
        end.sequence = record.header.sequence + 1;
        return end;
    }
    return std::nullopt;
}

}  // namespace

// Whatever was taken in before the walk ends stays in the history, whether it ends by damage, a
// failed read or the caller's stop.
ChainEnd walkHistory(Storage& storage, DataPayloads data, ChainHistory& history,
                     const std::function<bool(const HistoryEvent&, const ChainHistory&)>& each) {
    using Step = RecordScanner::Step;
    RecordScanner scanner(storage, data);
    std::vector<ScannedRecord> held;  // data records since the last record of another kind
    // Used for the ends found while scanning. An end that comes from deliver is returned as it is,
    // with no unfinished records.
    auto ended = [&](ChainEnd end) {
        end.unfinished = std::move(held);
        return end;
    };
    for (;;) {
        ScannedRecord record;
        Step step = scanner.next(record);
        // Only the record at offset 0 may set the capacity; a later one would overwrite it in add,
        // so it is caught before delivery.
        if (step == Step::Record && record.offset != 0 &&
            record.header.type == static_cast<uint16_t>(RecordType::Volume)) {
            // The scanner frames it as any record; for the history it ends the chain.
            ChainEnd end;
            end.how = ChainEnd::How::Break;
            end.why = "a second volume record";
            end.offset = record.offset;
            end.sequence = record.header.sequence;
            return ended(std::move(end));
        }
        if (step != Step::Record) {
            ChainEnd end;
            // The position where the next record was due; if neither branch below applies, the end
            // keeps its default kind, End.
            end.offset = scanner.cursor();
            end.sequence = scanner.nextSequence();
            if (step == Step::IoError) {
                end.how = ChainEnd::How::IoError;
                end.readFailure = scanner.readFailure();
            } else if (step == Step::Break) {
                end.how = ChainEnd::How::Break;
                end.why = scanner.breakReason();
                // A record whose payload is cut short is named by its type.
                if (scanner.breakKind() == RecordScanner::BreakKind::ShortPayload)
                    end.why = recordTypeName(scanner.breakHeader().type) + (" " + end.why);
            }
            return ended(std::move(end));
        }
        // A skipped payload at the end of the chain may be torn without the walk knowing, so the
        // record waits; one whose payload was read goes straight on.
        if (record.header.type == static_cast<uint16_t>(RecordType::Data) && !record.payloadRead) {
            held.push_back(record);
            continue;
        }
        // Data held back is followed by another record: it is inside the chain, its
        // bytes verified when read, as a mount leaves them.
        for (const ScannedRecord& data : held)
            if (std::optional<ChainEnd> stop = deliver(data, history, each)) return *stop;
        // Records left here would be delivered again, or handed out as unfinished, and their
        // lengths counted twice.
        held.clear();
        // Comes after the held data to keep chain order: a commit delivered first would have its
        // size raised again by the data before it.
        if (std::optional<ChainEnd> stop = deliver(record, history, each)) return *stop;
    }
}

// The unfinished list is left as it is, so a second call with the same end and history would add
// the same lengths again.
std::optional<ChainEnd> takeUnfinished(
    const ChainEnd& end, uint64_t before, ChainHistory& history,
    const std::function<bool(const HistoryEvent&, const ChainHistory&)>& each) {
    for (const ScannedRecord& data : end.unfinished) {
        // The records were held in scan order, so the first one at or past the limit ends the
        // search.
        if (data.offset >= before) break;
        if (std::optional<ChainEnd> stop = deliver(data, history, each)) return stop;
    }
    return std::nullopt;
}

}  // namespace volume
