#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace rararodar {

using Sha256Digest = std::array<std::byte, 32>;

Sha256Digest sha256(std::span<const std::byte> data);
Sha256Digest sha256(std::string_view data);
std::string sha256_hex(std::string_view data);  // 64 lower-case hex digits

Sha256Digest hmac_sha256(std::span<const std::byte> key, std::span<const std::byte> data);

// Incremental SHA-256 for data that arrives in pieces.
class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;
  void update(std::span<const std::byte> data);
  void update(std::string_view data);
  Sha256Digest finish();

 private:
  struct State;
  State* state_;
};

// Compares in time that does not depend on where the inputs differ.
bool constant_time_equal(std::span<const std::byte> a, std::span<const std::byte> b);

}  // namespace rararodar
