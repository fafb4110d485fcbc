// A record of the chain with its payload decoded by its type: the one decoding that the
// index and the history share, so that a record means the same to both.
#pragma once

#include <cstdint>
#include <string>

#include "volume/record.h"
#include "volume/scan.h"
#include "volume/status.h"

namespace volume {

// A data record as its header gives it: whose bytes, how many (the payload itself is the
// scanned record's, when it was read).
struct DataRecord {
    uint32_t owner = 0;
    uint32_t length = 0;
};

// Overloaded{[](const A&) {...}, [](const B&) {...}}: one visitor of several lambdas.
template <typename... Lambdas>
struct Overloaded : Lambdas... {
    using Lambdas::operator()...;
};
template <typename... Lambdas>
Overloaded(Lambdas...) -> Overloaded<Lambdas...>;

namespace detail {
template <typename R, typename Visit>
Status decodeThen(const ScannedRecord& record, Visit& visit) {
    R r;
    if (!decode(record.payload, r))
        return Status(Code::Corrupt,
                      std::string("malformed ") + recordTypeName(record.header.type) + " record");
    return visit(r);
}
}  // namespace detail

// Decodes `record` by its type and returns what `visit` returns for the typed record
// (VolumeRecord, InitRecord, ..., DataRecord, ..., WipedRecord); Corrupt when the payload
// is no well-formed record of its type.
template <typename Visit>
Status visitRecord(const ScannedRecord& record, Visit&& visit) {
    switch (static_cast<RecordType>(record.header.type)) {
        case RecordType::Volume:
            return detail::decodeThen<VolumeRecord>(record, visit);
        case RecordType::Init:
            return detail::decodeThen<InitRecord>(record, visit);
        case RecordType::Directory:
            return detail::decodeThen<DirectoryRecord>(record, visit);
        case RecordType::File:
            return detail::decodeThen<FileRecord>(record, visit);
        case RecordType::Version:
            return detail::decodeThen<VersionRecord>(record, visit);
        case RecordType::Data:
            return visit(DataRecord{record.header.owner, record.header.payloadLength});
        case RecordType::Commit:
            return detail::decodeThen<CommitRecord>(record, visit);
        case RecordType::Erase:
            return detail::decodeThen<EraseRecord>(record, visit);
        case RecordType::Wiped:
            return detail::decodeThen<WipedRecord>(record, visit);
    }
    return Status(Code::Corrupt, "unknown record type");
}

}  // namespace volume
