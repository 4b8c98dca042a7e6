#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rararodar {

// Overwrites memory in a way the compiler may not elide.
void secure_wipe(void* data, size_t size);

// A secret (API key, per-launch secret) whose bytes are wiped when it is released or replaced.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::string_view bytes) : bytes_(bytes) {}
  SecretBuffer(const SecretBuffer& other) : bytes_(other.bytes_) {}
  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(const SecretBuffer& other);
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  ~SecretBuffer() { clear(); }

  std::string_view view() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }
  void clear();

 private:
  std::string bytes_;
};

}  // namespace rararodar
