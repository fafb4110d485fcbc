/*
 * Computes SHA-256 through OpenSSL's EVP functions; without libcrypto the same class still links,
 * but ignores its input and returns an empty digest. update() may be called repeatedly, and
 * hexDigest() finalises the context, so it must come last.
 */
#include "tools/voltool/seal/sha256.h"

#ifdef VOLTOOL_HAVE_LIBCRYPTO
#include <openssl/evp.h>
#endif

namespace voltool {

#ifdef VOLTOOL_HAVE_LIBCRYPTO

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

bool Sha256::available() {
    return true;
}

Sha256::Sha256() : state_(std::make_unique<State>()) {
    EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr);
}

void Sha256::update(std::span<const uint8_t> bytes) {
    EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest, &length);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA7 becomes "a7".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

#else

struct Sha256::State {};

bool Sha256::available() {
    return false;
}

Sha256::Sha256() = default;

void Sha256::update(std::span<const uint8_t>) {}

std::string Sha256::hexDigest() {
    return {};
}

#endif

// Defined here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;

}  // namespace voltool
