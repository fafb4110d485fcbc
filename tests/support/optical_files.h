// Versions put on an optical drive through the drive itself, as a program's writes
// reach it, for tests that need files in place before they start.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drive.h"

namespace testing_support {

// A new version of `file` with `bytes`, dated `time` and `date`: closed (complete), or,
// when `close` is false, left open (incomplete) and handed back. Null after a failure,
// which is reported to the test.
inline std::unique_ptr<pc::OpenFile> writeVersion(pc::Drive& drive, std::vector<std::string> file,
                                                  std::string_view bytes, uint16_t time,
                                                  uint16_t date, bool close = true) {
    auto created = drive.create(pc::DosPath{std::move(file), ""}, 0x20);
    if (!created.ok()) {
        ADD_FAILURE() << "create failed with DOS error " << static_cast<int>(created.error);
        return nullptr;
    }
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto written = created.value->write(data);
    if (!written.ok() || written.value != bytes.size()) {
        ADD_FAILURE() << "the write of " << bytes.size() << " bytes stopped at " << written.value;
        return nullptr;
    }
    if (created.value->setTimestamp(time, date) != pc::DosError::None) {
        ADD_FAILURE() << "the date and time were refused";
        return nullptr;
    }
    if (!close) return std::move(created.value);
    if (created.value->close() != pc::DosError::None) ADD_FAILURE() << "the close failed";
    return nullptr;
}

}  // namespace testing_support
