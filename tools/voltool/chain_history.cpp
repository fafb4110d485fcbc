#include "tools/voltool/chain_history.h"

namespace voltool {

bool ChainHistory::add(const volume::ScannedRecord& record, Added& added, std::string& why) {
    using volume::RecordType;
    auto type = static_cast<RecordType>(record.header.type);
    auto malformed = [&] {
        why = std::string("malformed ") + volume::recordTypeName(record.header.type) + " record";
        return false;
    };
    auto missing = [&](const char* what, uint64_t id) {
        why = std::string(volume::recordTypeName(record.header.type)) + " record names " + what +
              " " + std::to_string(id) + ", which does not exist";
        return false;
    };
    added = Added{};
    auto stamp = [&](uint16_t time, uint16_t date) {
        added.stamped = true;
        added.time = time;
        added.date = date;
    };
    switch (type) {
        case RecordType::Volume: {
            volume::VolumeRecord r;
            if (!volume::decode(record.payload, r)) return malformed();
            capacity_ = r.capacity;
            return true;
        }
        case RecordType::Init: {
            volume::InitRecord r;
            if (!volume::decode(record.payload, r)) return malformed();
            label_ = r.label;
            stamp(r.time, r.date);
            return true;
        }
        case RecordType::Directory: {
            volume::DirectoryRecord r;
            if (!volume::decode(record.payload, r)) return malformed();
            auto parent = directories_.find(r.parent);
            if (parent == directories_.end()) return missing("directory", r.parent);
            directories_[r.id] = parent->second + "\\" + r.name;
            stamp(r.time, r.date);
            added.subject = r.id;
            return true;
        }
        case RecordType::File: {
            volume::FileRecord r;
            if (!volume::decode(record.payload, r)) return malformed();
            auto parent = directories_.find(r.parent);
            if (parent == directories_.end()) return missing("directory", r.parent);
            files_[r.id] = parent->second + "\\" + r.name;
            return true;
        }
        case RecordType::Version: {
            volume::VersionRecord r;
            if (!volume::decode(record.payload, r)) return malformed();
            if (!files_.count(r.file)) return missing("file", r.file);
            Version v;
            v.file = r.file;
            v.number = r.number;
            v.time = r.time;
            v.date = r.date;
            v.shared = r.kind == volume::VersionKind::Shared;
            v.dataOwner = r.id;
            v.lastSequence = record.header.sequence;
            if (v.shared) {
                auto source = versions_.find(r.source);
                if (source == versions_.end()) return missing("version", r.source);
                v.source = r.source;
                v.dataOwner = source->second.dataOwner;
                v.size = source->second.size;
                v.committed = true;
            }
            ++liveUsers_[v.dataOwner];
            versions_[r.id] = v;
            stamp(r.time, r.date);
            added.subject = r.id;
            return true;
        }
        case RecordType::Data: {
            auto owner = versions_.find(record.header.owner);
            if (owner == versions_.end()) return missing("version", record.header.owner);
            owner->second.size += record.header.payloadLength;
            owner->second.lastSequence = record.header.sequence;
            added.subject = record.header.owner;
            return true;
        }
        case RecordType::Commit: {
            volume::CommitRecord r;
            if (!volume::decode(record.payload, r)) return malformed();
            auto v = versions_.find(r.version);
            if (v == versions_.end()) return missing("version", r.version);
            v->second.committed = true;
            v->second.size = r.size;
            stamp(r.time, r.date);
            added.subject = r.version;
            return true;
        }
        case RecordType::Erase: {
            volume::EraseRecord r;
            if (!volume::decode(record.payload, r)) return malformed();
            for (uint32_t id : r.versions)
                if (!versions_.count(id)) return missing("version", id);
            uint64_t sequence = record.header.sequence;
            for (uint32_t id : r.versions) {
                Version& v = versions_[id];
                if (v.erased) continue;
                v.erased = true;
                if (--liveUsers_[v.dataOwner] == 0) freed_[v.dataOwner] = sequence;
            }
            erasures_[sequence] = {record.offset, sequence, std::move(r.versions)};
            added.subject = sequence;
            return true;
        }
        case RecordType::Wiped: {
            volume::WipedRecord r;
            if (!volume::decode(record.payload, r)) return malformed();
            if (!erasures_.count(r.eraseSequence)) return missing("erase record", r.eraseSequence);
            added.subject = r.eraseSequence;
            return true;
        }
    }
    return malformed();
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

}  // namespace voltool
