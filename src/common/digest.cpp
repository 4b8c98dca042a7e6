/*
 * Computes SHA-256 and HMAC-SHA256 and compares byte strings in constant time. The one-shot hash
 * functions run through the incremental hasher, which owns its OpenSSL context on the heap, so
 * users of the header need no OpenSSL types. A failure inside the library ends the process, so a
 * returned digest is a complete one.
 */
#include "common/digest.h"

// SHA-256 goes through the digest's own functions: the same assembly as EVP's, without loading the provider
// tables (about 2 MB that a resident program would hold from its first hash on). They are deprecated in
// OpenSSL 3 but kept.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>

#include "common/hex.h"

namespace rararodar {
namespace {

// Aborts because the digest functions have no error result to return.
[[noreturn]] void crypto_failure(const char* what) {
  std::fprintf(stderr, "%s failed\n", what);
  std::abort();
}

}  // namespace

struct Sha256Hasher::State {
  SHA256_CTX ctx;
};

Sha256Hasher::Sha256Hasher() : state_(new State{}) {
  if (SHA256_Init(&state_->ctx) != 1) crypto_failure("SHA-256 init");
}

Sha256Hasher::~Sha256Hasher() {
  // Wipes the context before it is freed, as it can hold the last input bytes; a plain memset here
  // could be optimised away.
  OPENSSL_cleanse(&state_->ctx, sizeof(state_->ctx));
  delete state_;
}

void Sha256Hasher::update(std::span<const std::byte> data) {
  if (SHA256_Update(&state_->ctx, data.data(), data.size()) != 1) crypto_failure("SHA-256 update");
}

void Sha256Hasher::update(std::string_view data) { update(std::as_bytes(std::span(data.data(), data.size()))); }

// Call once, after the last update: finishing uses up the context and nothing here starts it
// again.
Sha256Digest Sha256Hasher::finish() {
  Sha256Digest digest;
  if (SHA256_Final(reinterpret_cast<unsigned char*>(digest.data()), &state_->ctx) != 1) crypto_failure("SHA-256 final");
  return digest;
}

Sha256Digest sha256(std::span<const std::byte> data) {
  Sha256Hasher hasher;
  hasher.update(data);
  return hasher.finish();
}

Sha256Digest sha256(std::string_view data) { return sha256(std::as_bytes(std::span(data.data(), data.size()))); }

std::string sha256_hex(std::string_view data) { return hex_encode_lower(sha256(data)); }

Sha256Digest hmac_sha256(std::span<const std::byte> key, std::span<const std::byte> data) {
  Sha256Digest digest;
  unsigned int length = 0;
  // HMAC returns null on failure; the length is checked too, so the array is known to be filled.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), reinterpret_cast<unsigned char*>(digest.data()), &length) ||
      length != digest.size()) {
    crypto_failure("HMAC-SHA256");
  }
  return digest;
}

bool constant_time_equal(std::span<const std::byte> a, std::span<const std::byte> b) {
  // Unequal lengths return at once, so the timing can reveal a length mismatch.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace rararodar
