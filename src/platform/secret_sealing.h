#pragma once

#include "common/secret_buffer.h"
#include "platform/sealing_key.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace rararodar {

// Secrets at rest are sealed with AES-256-GCM under the per-user key and written as one line of padded
// standard Base64. The sealed blob is: version byte, 12-byte nonce, ciphertext, 16-byte tag; the fixed
// entropy below is the additional authenticated data, so a blob sealed with other entropy never opens.
inline constexpr std::string_view kSealEntropy = "rararodar.secrets.v1";
static_assert(kSealEntropy.size() == 20);

inline constexpr size_t kMaxSealPlaintextBytes = 65'536;
inline constexpr size_t kMaxSealedBlobBytes = 98'304;
inline constexpr size_t kMaxSealedTextBytes = 163'840;

enum class SealError : uint8_t {
  Empty = 0,
  Blank = 1,
  PlaintextTooLarge = 2,
  SealedTooLarge = 3,
  DecodedTooLarge = 4,
  InvalidBase64 = 5,
  ProtectFailed = 6,
  UnprotectFailed = 7,
};

const char* seal_error_name(SealError error);

// The sealing with an explicit key and entropy.
[[nodiscard]] std::expected<std::string, SealError> seal_payload(std::string_view plaintext, const SealingKey& key,
                                                   std::string_view entropy);
[[nodiscard]] std::expected<SecretBuffer, SealError> unseal_payload(std::string_view sealed_text, const SealingKey& key,
                                                      std::string_view entropy);

// The sealed text to blob bytes: whitespace removal, the length limits and the Base64 rules.
[[nodiscard]] std::expected<std::string, SealError> decode_sealed_text(std::string_view sealed_text);

// The key of `key_folder` (made on first protect) and the fixed entropy.
[[nodiscard]] std::expected<std::string, SealError> protect_with_key_folder(const std::filesystem::path& key_folder,
                                                              std::string_view plaintext);
[[nodiscard]] std::expected<SecretBuffer, SealError> unprotect_with_key_folder(const std::filesystem::path& key_folder,
                                                                 std::string_view sealed_text);

// The current user's key in the default state folder.
[[nodiscard]] std::expected<std::string, SealError> dpapi_protect(std::string_view plaintext);
[[nodiscard]] std::expected<SecretBuffer, SealError> dpapi_unprotect(std::string_view sealed_text);

// One line for the user about a failed seal or unseal with the key of `key_folder`: the error's name and,
// when the key itself is the cause, what is wrong with it and what to do.
std::string describe_seal_failure(SealError error, const std::filesystem::path& key_folder);
// The same for the current user's key in the default state folder.
std::string describe_seal_failure(SealError error);

// What the settings code and start-up reach sealing through.
class SecretProtector {
 public:
  virtual ~SecretProtector() = default;
  [[nodiscard]] virtual std::expected<std::string, SealError> protect(std::string_view plaintext) const = 0;
  [[nodiscard]] virtual std::expected<SecretBuffer, SealError> unprotect(std::string_view sealed_text) const = 0;
};

// The program's protector: the current user's key.
class UserSecretProtector final : public SecretProtector {
 public:
  [[nodiscard]] std::expected<std::string, SealError> protect(std::string_view plaintext) const override {
    return dpapi_protect(plaintext);
  }
  [[nodiscard]] std::expected<SecretBuffer, SealError> unprotect(std::string_view sealed_text) const override {
    return dpapi_unprotect(sealed_text);
  }
};

// A protector bound to one key folder (tests, and callers that keep their own state folder).
class KeyFolderSecretProtector final : public SecretProtector {
 public:
  explicit KeyFolderSecretProtector(std::filesystem::path key_folder) : key_folder_(std::move(key_folder)) {}
  [[nodiscard]] std::expected<std::string, SealError> protect(std::string_view plaintext) const override {
    return protect_with_key_folder(key_folder_, plaintext);
  }
  [[nodiscard]] std::expected<SecretBuffer, SealError> unprotect(std::string_view sealed_text) const override {
    return unprotect_with_key_folder(key_folder_, sealed_text);
  }

 private:
  std::filesystem::path key_folder_;
};

}  // namespace rararodar
