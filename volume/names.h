// What the volume accepts as a name component and as a label.
#pragma once

#include <string>

#include "volume/format.h"

namespace volume {

// A DOS name as the driver hands it over: upper case, 1 to 8 characters, optionally a
// '.' and 1 to 3 more; no wild cards, separators, version brackets or control bytes.
bool validName(const std::string& name);

// A volume label: up to 11 characters that a DOS label may hold (no '.').
bool validLabel(const std::string& label);

}  // namespace volume
