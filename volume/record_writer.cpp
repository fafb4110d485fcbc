/*
 * Frames records and appends them to the storage, keeping the next sequence number and the end
 * offset in step with what was written. Metadata takes two calls, frame() and then appendFramed(),
 * while data takes one, appendData(); both paths meet in appendBytes(), which first cuts a pending
 * torn tail. Sequence numbers advance only once an append succeeds, so a failed one leaves them
 * free for the next.
 */
#include "volume/record_writer.h"

#include <type_traits>

namespace volume {

RecordType typeOf(const Meta& record) {
    return std::visit(
        [](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, InitRecord>) return RecordType::Init;
            if constexpr (std::is_same_v<R, DirectoryRecord>) return RecordType::Directory;
            if constexpr (std::is_same_v<R, FileRecord>) return RecordType::File;
            if constexpr (std::is_same_v<R, VersionRecord>) return RecordType::Version;
            if constexpr (std::is_same_v<R, CommitRecord>) return RecordType::Commit;
            if constexpr (std::is_same_v<R, EraseRecord>) return RecordType::Erase;
            return RecordType::Wiped;
        },
        record);
}

size_t RecordWriter::frame(std::span<const Meta> records) {
    frame_.clear();
    for (size_t i = 0; i < records.size(); ++i) {
        RecordHeader h;
        // Numbers count from nextSequence_ as it stands now, so no other append may come between
        // this and appendFramed(): with 7 due, three records are framed as 7, 8 and 9.
        h.sequence = nextSequence_ + i;
        h.volumeTag = tag_;
        h.type = static_cast<uint16_t>(typeOf(records[i]));
        // Each record is framed in place: its header, once its payload is there to be
        // checksummed, goes in the room left before it.
        const size_t at = frame_.size();
        frame_.resize(at + kHeaderSize);
        std::visit([&](const auto& r) { encode(r, frame_); }, records[i]);
        // The pointer into frame_ is taken only now, because encoding the payload may have moved
        // the buffer.
        encodeHeader(h, std::span(frame_).subspan(at + kHeaderSize), frame_.data() + at);
    }
    framedRecords_ = records.size();
    return frame_.size();
}

Status RecordWriter::appendFramed() {
    if (Status s = appendBytes(frame_); !s.ok()) return s;
    nextSequence_ += framedRecords_;
    return {};
}

Status RecordWriter::appendData(uint32_t owner, std::span<const uint8_t> bytes, uint64_t& at) {
    RecordHeader h;
    h.sequence = nextSequence_;
    h.volumeTag = tag_;
    h.type = static_cast<uint16_t>(RecordType::Data);
    h.owner = owner;
    uint8_t header[kHeaderSize];
    encodeHeader(h, bytes, header);
    // With a cut pending, the record lands where the cut leaves the end, not at end_.
    at = tailCut_ ? *tailCut_ : end_;
    if (Status s = appendBytes(header, bytes); !s.ok()) return s;
    ++nextSequence_;
    return {};
}

Status RecordWriter::appendBytes(std::span<const uint8_t> framed, std::span<const uint8_t> more) {
    if (tailCut_) {
        if (Status s = storage_.truncate(*tailCut_); !s.ok())
            return s.within("cutting the torn tail failed");
        // Forgotten only after the cut succeeded: a failed cut is tried again by the next append.
        tailCut_.reset();
    }
    Status written = more.empty() ? storage_.append(framed) : storage_.appendGathered(framed, more);
    if (!written.ok()) return written.within("write to the image failed");
    end_ = storage_.size();
    return {};
}

void RecordWriter::cutBeforeNextAppend(uint64_t validEnd, std::vector<uint8_t> tornHead) {
    tailCut_ = validEnd;
    tornHead_ = std::move(tornHead);
}

bool RecordWriter::tornTailStands() {
    if (!tailCut_ || tornHead_.empty()) return true;
    std::vector<uint8_t> now(tornHead_.size());
    // A read that fails counts as a changed tail.
    return storage_.read(*tailCut_, now).ok() && now == tornHead_;
}

void RecordWriter::followed(uint64_t end, uint64_t nextSequence) {
    tailCut_.reset();
    end_ = end;
    nextSequence_ = nextSequence;
}

}  // namespace volume
