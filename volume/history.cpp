#include "volume/history.h"

#include "volume/record_visit.h"

namespace volume {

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
                                       auto parent = directories_.find(r.parent);
                                       if (parent == directories_.end())
                                           return missing("directory", r.parent);
                                       directories_[r.id] = parent->second + "\\" + r.name;
                                       stamp(r.time, r.date);
                                       event.kind = Kind::DirectoryMade;
                                       event.subject = r.id;
                                       return Status();
                                   },
                                   [&](const FileRecord& r) {
                                       auto parent = directories_.find(r.parent);
                                       if (parent == directories_.end())
                                           return missing("directory", r.parent);
                                       files_[r.id] = parent->second + "\\" + r.name;
                                       event.kind = Kind::FileNamed;
                                       event.subject = r.id;
                                       return Status();
                                   },
                                   [&](const VersionRecord& r) {
                                       if (!files_.count(r.file)) return missing("file", r.file);
                                       Version v;
                                       v.file = r.file;
                                       v.number = r.number;
                                       v.time = r.time;
                                       v.date = r.date;
                                       v.shared = r.kind == VersionKind::Shared;
                                       v.dataOwner = r.id;
                                       v.lastSequence = record.header.sequence;
                                       if (v.shared) {
                                           auto source = versions_.find(r.source);
                                           if (source == versions_.end())
                                               return missing("version", r.source);
                                           v.source = r.source;
                                           v.dataOwner = source->second.dataOwner;
                                           v.size = source->second.size;
                                           v.committed = true;
                                       }
                                       ++liveUsers_[v.dataOwner];
                                       versions_[r.id] = v;
                                       stamp(r.time, r.date);
                                       event.kind = v.shared ? Kind::Shared : Kind::Started;
                                       event.subject = r.id;
                                       return Status();
                                   },
                                   [&](const DataRecord& d) {
                                       auto owner = versions_.find(d.owner);
                                       if (owner == versions_.end())
                                           return missing("version", d.owner);
                                       owner->second.size += d.length;
                                       owner->second.lastSequence = record.header.sequence;
                                       event.kind = Kind::DataWritten;
                                       event.subject = d.owner;
                                       event.dataRead = record.payloadRead;
                                       event.dataOk = record.payloadOk;
                                       event.dataZero = record.payloadZero;
                                       return Status();
                                   },
                                   [&](const CommitRecord& r) {
                                       auto v = versions_.find(r.version);
                                       if (v == versions_.end())
                                           return missing("version", r.version);
                                       v->second.committed = true;
                                       v->second.size = r.size;
                                       stamp(r.time, r.date);
                                       event.kind = Kind::Committed;
                                       event.subject = r.version;
                                       return Status();
                                   },
                                   [&](const EraseRecord& r) {
                                       for (uint32_t id : r.versions)
                                           if (!versions_.count(id)) return missing("version", id);
                                       uint64_t sequence = record.header.sequence;
                                       for (uint32_t id : r.versions) {
                                           Version& v = versions_[id];
                                           if (v.erased) continue;
                                           v.erased = true;
                                           if (--liveUsers_[v.dataOwner] == 0)
                                               freed_[v.dataOwner] = sequence;
                                       }
                                       erasures_[sequence] = {record.offset, sequence, r.versions};
                                       event.kind = Kind::Erased;
                                       event.subject = sequence;
                                       return Status();
                                   },
                                   [&](const WipedRecord& r) {
                                       if (!erasures_.count(r.eraseSequence))
                                           return missing("erase record", r.eraseSequence);
                                       event.kind = Kind::Wiped;
                                       event.subject = r.eraseSequence;
                                       return Status();
                                   },
                               });
}

std::string ChainHistory::directoryPath(uint32_t id) const {
    auto d = directories_.find(id);
    if (d == directories_.end()) return "?";
    return d->second.empty() ? "\\" : d->second;
}

std::string ChainHistory::filePath(uint32_t file) const {
    auto f = files_.find(file);
    return f == files_.end() ? "?" : f->second;
}

std::string ChainHistory::versionName(uint32_t id) const {
    const Version* v = version(id);
    return v ? filePath(v->file) + "[" + std::to_string(v->number) + "]" : "?";
}

const ChainHistory::Version* ChainHistory::version(uint32_t id) const {
    auto v = versions_.find(id);
    return v == versions_.end() ? nullptr : &v->second;
}

const ChainHistory::Erasure* ChainHistory::erasure(uint64_t sequence) const {
    auto e = erasures_.find(sequence);
    return e == erasures_.end() ? nullptr : &e->second;
}

const ChainHistory::Erasure* ChainHistory::freedBy(uint32_t dataOwner) const {
    auto f = freed_.find(dataOwner);
    return f == freed_.end() ? nullptr : erasure(f->second);
}

ChainEnd walkHistory(Storage& storage, DataPayloads data, ChainHistory& history,
                     const std::function<bool(const HistoryEvent&, const ChainHistory&)>& each) {
    using Step = RecordScanner::Step;
    RecordScanner scanner(storage, data);
    ScannedRecord record;
    HistoryEvent event;
    ChainEnd end;
    for (;;) {
        Step step = scanner.next(record);
        if (step == Step::Record && record.offset != 0 &&
            record.header.type == static_cast<uint16_t>(RecordType::Volume)) {
            // The scanner frames it as any record; for the history it ends the chain.
            end.how = ChainEnd::How::Break;
            end.why = "a second volume record";
            end.offset = record.offset;
            end.sequence = record.header.sequence;
            return end;
        }
        if (step != Step::Record) {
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
            return end;
        }
        if (Status s = history.add(record, event); !s.ok()) {
            end.how = ChainEnd::How::Break;
            end.refused = true;
            end.why = s.message();
            end.offset = record.offset;
            end.sequence = record.header.sequence;
            return end;
        }
        if (!each(event, history)) {
            end.how = ChainEnd::How::Stopped;
            end.offset = scanner.cursor();
            end.sequence = scanner.nextSequence();
            return end;
        }
    }
}

}  // namespace volume
