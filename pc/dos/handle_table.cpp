/*
 * Keeps open handles in a fixed array whose index is the handle number. An empty slot is a free
 * number.
 */
#include "pc/dos/handle_table.h"

namespace pc {

HandleTable::HandleTable() {
    // Standard input, output and error on CON; auxiliary and printer on nothing.
    const Device standard[] = {Device::Console, Device::Console, Device::Console, Device::Null,
                               Device::Null};
    for (size_t i = 0; i < std::size(standard); ++i) {
        slots_[i] = std::make_unique<OpenHandle>();
        slots_[i]->device = standard[i];
    }
}

DosResult<uint16_t> HandleTable::add(std::unique_ptr<OpenHandle> handle) {
    for (uint16_t i = 0; i < kHandles; ++i) {
        if (!slots_[i]) {
            slots_[i] = std::move(handle);
            return {i};
        }
    }
    // The table owns nothing here: the handle passed in is destroyed on return.
    return {0, DosError::TooManyOpenFiles};
}

OpenHandle* HandleTable::get(uint16_t handle) {
    return handle < kHandles ? slots_[handle].get() : nullptr;
}

std::unique_ptr<OpenHandle> HandleTable::take(uint16_t handle) {
    // The move empties the slot, so the next add can give the number out again.
    return handle < kHandles ? std::move(slots_[handle]) : nullptr;
}

}  // namespace pc
