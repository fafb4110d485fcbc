// SHA-256 from the system's libcrypto, for the seal of an image. A voltool built without
// libcrypto has no digest: available() says so and the seal commands refuse.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace voltool {

class Sha256 {
  public:
    // False when this voltool was built without libcrypto.
    static bool available();

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const uint8_t> bytes);
    // The digest of everything given, as 64 lower-case hexadecimal digits.
    std::string hexDigest();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace voltool
