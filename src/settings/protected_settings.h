#pragma once

#include "common/secret_buffer.h"
#include "platform/secret_sealing.h"
#include "settings/settings_error.h"
#include "settings/settings_file.h"

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace rararodar {

// The protected keys in the order the settings transaction handles them.
inline constexpr std::array<std::string_view, 5> kProtectedFieldOrder = {
    "GeminiApiKey", "OpenAIApiKey", "OpenAIImageApiKey", "AnthropicApiKey", "AdvancedMacroProcessGlobalConsent",
};
inline constexpr std::string_view kGlobalConsentKey = "AdvancedMacroProcessGlobalConsent";

// What a save does with one protected field. A Set value lives in a buffer wiped on release.
class SecretSettingUpdate {
 public:
  enum class Kind : uint8_t { Keep, Clear, Set };

  static SecretSettingUpdate keep() { return SecretSettingUpdate(Kind::Keep, {}); }
  static SecretSettingUpdate clear() { return SecretSettingUpdate(Kind::Clear, {}); }
  static SecretSettingUpdate set(SecretBuffer value) { return SecretSettingUpdate(Kind::Set, std::move(value)); }

  Kind kind() const { return kind_; }
  const SecretBuffer& value() const { return value_; }
  bool changes_field() const { return kind_ != Kind::Keep; }

 private:
  SecretSettingUpdate(Kind kind, SecretBuffer value) : kind_(kind), value_(std::move(value)) {}
  Kind kind_;
  SecretBuffer value_;
};

enum class ProtectedFieldError : uint8_t { ReadFailed, SealFailed };

// The text to store for one key: Keep reads the stored (sealed) text without opening it, Clear gives none,
// Set seals the value.
[[nodiscard]] std::expected<std::optional<std::string>, ProtectedFieldError> prepare_protected_field(
    const SettingsDocument& current, std::string_view key, const SecretSettingUpdate& update,
    const SecretProtector& sealer);

// A copy of the document with each key set to its text, or to "" for none.
using ProtectedFieldText = std::pair<std::string_view, std::optional<std::string>>;
[[nodiscard]] std::expected<SettingsDocument, SettingsError> set_protected_fields(const SettingsDocument& document,
                                                                    std::span<const ProtectedFieldText> fields);

// True when the saved document holds exactly what the update asked for.
bool verify_protected_field(const SettingsDocument& saved, const SettingsDocument& previous, std::string_view key,
                            const SecretSettingUpdate& update, const SecretProtector& sealer);

// The global consent to advanced macros: a fixed 43-byte tag and an upper-case GUID.
inline constexpr std::string_view kGlobalConsentTag = "rararodar.advanced-macro-global-consent.v1:";
static_assert(kGlobalConsentTag.size() == 43);

using ConsentIdentity = std::array<std::byte, 16>;

[[nodiscard]] std::expected<SecretBuffer, std::error_code> new_global_macro_consent();
// The first 16 bytes of SHA-256 of the whole value, when it is a consent value.
std::optional<ConsentIdentity> check_global_consent_value(std::string_view value);
// A protected field, opened; nothing when absent, not a string, empty or not opening.
std::optional<SecretBuffer> open_protected_field(const SettingsDocument& document, std::string_view key,
                                                const SecretProtector& sealer);
bool has_global_macro_consent(const SettingsDocument& document, const SecretProtector& sealer);
std::optional<ConsentIdentity> read_global_macro_consent(const SettingsDocument& document,
                                                         const SecretProtector& sealer);

}  // namespace rararodar
