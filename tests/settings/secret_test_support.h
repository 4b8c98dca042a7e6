#pragma once

#include "platform/secret_sealing.h"

#include <atomic>
#include <filesystem>
#include <string>

namespace rararodar::test {

// The real sealing over a key folder of the test, counting calls; either side can be made to fail or,
// for unprotect, to give other bytes.
class TestSealer final : public SecretProtector {
 public:
  explicit TestSealer(std::filesystem::path key_folder) : inner_(std::move(key_folder)) {}

  std::expected<std::string, SealError> protect(std::string_view plaintext) const override {
    ++protect_calls;
    if (fail_protect) return std::unexpected(SealError::ProtectFailed);
    return inner_.protect(plaintext);
  }
  std::expected<SecretBuffer, SealError> unprotect(std::string_view sealed_text) const override {
    ++unprotect_calls;
    if (fail_unprotect) return std::unexpected(SealError::UnprotectFailed);
    auto opened = inner_.unprotect(sealed_text);
    if (opened && alter_unprotected) return SecretBuffer(std::string(opened->view()) + "x");
    return opened;
  }

  bool fail_protect = false;
  bool fail_unprotect = false;
  bool alter_unprotected = false;
  mutable std::atomic<int> protect_calls = 0;
  mutable std::atomic<int> unprotect_calls = 0;

 private:
  KeyFolderSecretProtector inner_;
};

}  // namespace rararodar::test
