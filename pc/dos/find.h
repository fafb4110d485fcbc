// Find first / find next: name matching as DOS does it, the find result in the disk
// transfer area, and the table the DTA's reserved bytes point into.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drive.h"

namespace pc {

// A name as the 11 characters of a directory entry: base blank-filled to 8, extension
// to 3. In a pattern '*' fills the rest of its part with '?'.
using FcbName = std::array<char, 11>;
FcbName fcbName(std::string_view name);
// '?' in the pattern matches any character, the filling blanks included.
bool fcbMatch(const FcbName& pattern, const FcbName& name);
// Hidden, system and directory entries are found only when the search asks for them.
bool attributesMatch(uint8_t entryAttributes, uint8_t searchAttributes);

// Layout of the 43 bytes DOS 3.3 writes at the DTA. Bytes 0 to 20 are DOS's own: here
// they hold the drive, the pattern, the search attribute, the next entry's index (low
// word at 13, high word at 18: a directory of more than 65535 entries is seen whole)
// and the number of the searched directory in the SearchTable.
namespace dta {
constexpr uint16_t kDrive = 0, kPattern = 1, kSearchAttributes = 12, kNextIndex = 13,
                   kDirectoryId = 15, kTag = 17, kNextIndexHigh = 18, kAttributes = 21, kTime = 22,
                   kDate = 24, kSize = 26, kName = 30, kBytes = 43;
constexpr uint8_t kTagValue = 0xD5;  // marks a DTA that a find first has filled
}  // namespace dta

// The directories searched so far, each with a number that fits the DTA, and the most
// recent listings. Numbers are never reused while the table stands; when all 65535 are
// taken the table starts afresh (older searches then simply end).
class SearchTable {
  public:
    uint16_t idOf(char drive, const DosPath& directory);
    // The directory of `id`, or nothing.
    std::optional<std::pair<char, DosPath>> directory(uint16_t id) const;
    void storeListing(uint16_t id, std::vector<DirEntry> entries);
    const std::vector<DirEntry>* listing(uint16_t id) const;

  private:
    static constexpr size_t kCachedListings = 8;
    std::map<std::string, uint16_t> ids_;                               // "C:DIR\SUB" -> id
    std::vector<std::pair<char, DosPath>> directories_;                 // id - 1 -> directory
    std::vector<std::pair<uint16_t, std::vector<DirEntry>>> listings_;  // newest last
};

}  // namespace pc
