#include "common/secret_buffer.h"

#include <openssl/crypto.h>

namespace rararodar {

void secure_wipe(void* data, size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept : bytes_(other.bytes_) { other.clear(); }

SecretBuffer& SecretBuffer::operator=(const SecretBuffer& other) {
  if (this != &other) {
    clear();
    bytes_ = other.bytes_;
  }
  return *this;
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    bytes_ = other.bytes_;
    other.clear();
  }
  return *this;
}

void SecretBuffer::clear() {
  // The whole capacity: earlier, longer contents may still sit past the current size.
  secure_wipe(bytes_.data(), bytes_.capacity());
  bytes_.clear();
}

}  // namespace rararodar
