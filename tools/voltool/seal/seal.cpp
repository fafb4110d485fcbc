/*
 * Turns a seal into its text line and back, and computes from an image the values a seal is
 * compared with. digestChain() hands each chunk to both the hash and the record counter, so one
 * pass over the storage in a bounded buffer yields both.
 */
#include "tools/voltool/seal/seal.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <vector>

#include "tools/voltool/seal/sha256.h"
#include "tools/voltool/session.h"
#include "volume/record_count.h"

namespace voltool {
namespace {

constexpr size_t kDigestChunk = 1u << 20;

// The digits must fill the rest of the word: "records=", "records=12x" and a number too large for
// 64 bits are all refused.
bool number(const std::string& word, const char* key, uint64_t& value) {
    std::string prefix = std::string(key) + "=";
    if (word.compare(0, prefix.size(), prefix) != 0) return false;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data() + prefix.size(), end, value);
    return error == std::errc() && stop == end;
}

}  // namespace

std::string formatSeal(const Seal& seal) {
    return "SEAL v1 records=" + std::to_string(seal.records) +
           " bytes=" + std::to_string(seal.bytes) + " sha256=" + seal.sha256;
}

// On false, `seal` may already be partly overwritten. A line with too few words leaves the later
// strings empty, and they fail their prefix tests.
bool parseSeal(const std::string& text, Seal& seal) {
    std::istringstream in(text);
    std::string magic, format, records, bytes, digest, extra;
    in >> magic >> format >> records >> bytes >> digest;
    if (magic != "SEAL" || format != "v1" || (in >> extra) ||
        !number(records, "records", seal.records) || !number(bytes, "bytes", seal.bytes) ||
        digest.compare(0, 7, "sha256=") != 0)
        return false;
    seal.sha256.clear();
    for (char c : digest.substr(7)) {
        // Lowered to match what hexDigest() produces, since digests are compared as plain strings.
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        seal.sha256 += c;
    }
    return seal.sha256.size() == 64;
}

volume::Status digestChain(volume::Storage& storage, uint64_t bytes, ChainDigest& digest) {
    Sha256 sha;
    volume::RecordCounter counter(storage);
    std::vector<uint8_t> chunk(kDigestChunk);
    digest = ChainDigest{};
    for (uint64_t at = 0; at < bytes;) {
        // The last chunk is cut to what remains: 2,500,000 bytes are read as 1,048,576 twice, then
        // 402,848.
        size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), bytes - at));
        if (volume::Status s = storage.read(at, {chunk.data(), n}); !s.ok()) return s;
        sha.update({chunk.data(), n});
        if (volume::Status s = counter.take(at, {chunk.data(), n}); !s.ok()) return s;
        at += n;
    }
    digest.records = counter.records();
    digest.endsAtRecord = counter.endsAt(bytes);
    digest.sha256 = sha.hexDigest();
    return {};
}

// To be asked before digestChain(), whose digest is empty without libcrypto.
bool sealAvailable(const char* command) {
    if (Sha256::available()) return true;
    complain(std::string(command) +
             ": unavailable: this voltool was built without libcrypto (libssl-dev)");
    return false;
}

}  // namespace voltool
