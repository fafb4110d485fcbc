// Mounting an image: the replay builds the index, and the mount settles what it found
// (damage served read-only, a torn tail to cut at the next write, an erasure a crash
// interrupted finished), saying each.
#include "volume/store.h"

namespace volume {

// Runs once, after the index has been moved into the volume. A Corrupt result does not stop the
// mount: the caller keeps the volume and passes the status on. Other failures end it.
Status ImageVolume::settle(const Finding& replay, std::string& found) {
    auto where = [&] { return " at offset " + std::to_string(replay.faultOffset) + ": "; };
    switch (replay.state) {
        case ImageState::Corrupt:
            corrupt_ = true;
            // Returning here leaves pending erasures alone, since finishing them would write to
            // the image. With a faultCount of 3 the text ends "(and 2 more)".
            return Status(
                Code::Corrupt,
                "committed data damaged" + where() + replay.faultReason +
                    (replay.faultCount > 1
                         ? " (and " + std::to_string(replay.faultCount - 1) + " more)"
                         : "") +
                    "; the volume is read-only, and what the damage touches is not served");
        case ImageState::TornTail: {
            // Its first bytes, to tell it from records another program may put in its place.
            std::vector<uint8_t> head(
                std::min<uint64_t>(kHeaderSize, replay.imageSize - replay.validEnd));
            // A tail shorter than a header gives fewer bytes, and one that cannot be read gives
            // none; the cut is registered either way.
            if (!storage_->read(replay.validEnd, head).ok()) head.clear();
            // Nothing is cut yet, so a mount that is never written to leaves the tail in the
            // image.
            records_.cutBeforeNextAppend(replay.validEnd, std::move(head));
            found = "torn tail" + where() + replay.faultReason + "; " +
                    std::to_string(replay.imageSize - replay.validEnd) +
                    " bytes of an unfinished write " +
                    (storage_->writable() ? "are cut before the next write" : "ignored");
            break;
        }
        default:
            break;
    }
    // A torn tail does not keep an erasure from being finished, so that case comes on to here too.
    if (index_.pendingWipes.empty()) return {};
    std::string unfinished;
    if (!storage_->writable()) {
        unfinished = "the image is open read-only";
    } else if (Status s = takeLock(); s == Code::InUse) {
        // An image in use does not fail the mount; the erasure stays pending and is only reported.
        // Other lock failures are returned.
        unfinished = "the image is in use by another program; the next write finishes it";
    } else if (!s.ok()) {
        return s;
    } else if (index_.pendingWipes.empty()) {
        // Another start, waited for, finished it: that one says so.
        return {};
    } else if (Status finished = finishErasures(); !finished.ok()) {
        return finished;
    }
    // Joined to the torn tail's message by "; " when there is one.
    found += std::string(found.empty() ? "" : "; ") +
             (unfinished.empty() ? "an interrupted erasure was finished"
                                 : "an interrupted erasure is not finished (" + unfinished + ")");
    return {};
}

// The caller must look at the pointer as well as the status: Corrupt with a null pointer means no
// volume could be made of the image, Corrupt with a volume means it is mounted but damaged.
std::unique_ptr<Volume> Volume::mount(std::unique_ptr<Storage> storage, uint64_t capacity,
                                      Status& status, std::string* found) {
    status = Status();
    if (found) found->clear();
    if (!storage) {
        status = Status(Code::Failed, "no image to mount");
        return nullptr;
    }
    const Status notImage(Code::Corrupt, "not a volume image, or its first record is damaged");
    if (storage->size() == 0) {
        // Nothing to lose: an empty file becomes a blank volume.
        if (!storage->writable()) {
            status = notImage;
            return nullptr;
        }
        Status made =
            storage->append(firstRecord(freshVolumeTag(), capacity ? capacity : kDefaultCapacity));
        // The new record is synced before the replay below reads it back, so a blank volume is
        // mounted the same way as an old one.
        if (made.ok()) made = storage->sync();
        if (!made.ok()) {
            status = made.within("writing the first record failed");
            return nullptr;
        }
    }
    Replay replay = replayImage(*storage, DataPayloads::Skip);
    if (replay.state == ImageState::NotImage) {
        status = notImage;
        return nullptr;
    }
    if (replay.state == ImageState::IoError) {
        status = Status(Code::Failed, replay.readFailure.message().empty()
                                          ? "read error"
                                          : "read error: " + replay.readFailure.message());
        return nullptr;
    }
    // A capacity given by the caller wins over the recorded one; the default serves when both are
    // 0.
    if (capacity == 0)
        capacity = replay.recordedCapacity ? replay.recordedCapacity : kDefaultCapacity;
    // Copied out before the replay is moved into the volume, because settle needs these values
    // afterwards.
    Finding finding{replay.state,      replay.faultOffset, replay.faultReason,
                    replay.faultCount, replay.imageSize,   replay.validEnd};
    auto volume = std::make_unique<ImageVolume>(std::move(storage), std::move(replay), capacity);
    std::string said;
    status = volume->settle(finding, said);
    // On other failures the volume is destroyed here and `found` stays empty.
    if (!status.ok() && status != Code::Corrupt) return nullptr;
    if (found) *found = std::move(said);
    return volume;
}

}  // namespace volume
