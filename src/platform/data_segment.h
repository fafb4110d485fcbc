// The program's data segment inside the PC's memory. Every record handed to DOS,
// the BIOS or the driver by address lives here, so its far address is real.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace platform {

// `bytes` zeroed bytes in the data segment, fixed for the run (zeroed again when the
// machine restarts).
void* dataSegmentAllocate(std::size_t bytes, std::size_t alignment);

// The one instance of record type T in the data segment.
template <class T>
T& dosRecord() {
    static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>);
    static T* record = static_cast<T*>(dataSegmentAllocate(sizeof(T), alignof(T)));
    return *record;
}

}  // namespace platform
