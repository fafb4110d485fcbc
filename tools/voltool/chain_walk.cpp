#include "tools/voltool/chain_walk.h"

namespace voltool {

ChainWalk::Step ChainWalk::next(volume::ScannedRecord& record) {
    using volume::RecordType;
    Step step = scanner_.next(record);
    if (step == Step::Record && record.offset != 0 &&
        record.header.type == static_cast<uint16_t>(RecordType::Volume)) {
        // The scanner frames it as any record; for the history it ends the chain.
        reason_ = "a second volume record";
        return Step::Break;
    }
    if (step == Step::Break) {
        reason_ = scanner_.breakReason();
        // voltool's messages name the type of a record whose payload is cut short.
        if (scanner_.breakKind() == volume::RecordScanner::BreakKind::ShortPayload)
            reason_ = volume::recordTypeName(scanner_.breakHeader().type) + (" " + reason_);
    }
    cursor_ = scanner_.cursor();
    sequence_ = scanner_.nextSequence();
    return step;
}

}  // namespace voltool
