/*
 * Seals, stores, opens and checks the secret fields of the settings document, and builds and
 * recognises the consent value kept in one of them. For a save, prepare_protected_field yields the
 * text to store, set_protected_fields puts such texts into a copy of the document, and
 * verify_protected_field compares the saved document with the update. The consent functions go
 * through open_protected_field and one shared test of the value's form, so they agree on what
 * counts as consent.
 */
#include "settings/protected_settings.h"

#include "common/try.h"

#include "common/digest.h"
#include "common/random.h"
#include "settings/settings_reader.h"

#include <algorithm>
#include <cstring>

namespace rararodar {

namespace {

bool is_protected_key(std::string_view key) {
  return std::ranges::find(kProtectedFieldOrder, key) != kProtectedFieldOrder.end();
}

// At least one byte must follow the tag: the bare 43-byte tag is no consent value.
bool is_consent_value(std::string_view value) {
  return value.size() > kGlobalConsentTag.size() && value.starts_with(kGlobalConsentTag);
}

}  // namespace

// Every failure looks the same to the caller, who cannot tell an absent field from one that does
// not open. Where that matters, use read_protected_field_text, as verify_protected_field does.
std::optional<SecretBuffer> open_protected_field(const SettingsDocument& document, std::string_view key,
                                                const SecretProtector& sealer) {
  if (!document.root.is_object()) return std::nullopt;
  auto it = document.root.find(key);
  if (it == document.root.end() || !it->is_string()) return std::nullopt;
  const auto& sealed = it->get_ref<const std::string&>();
  if (sealed.empty()) return std::nullopt;
  auto opened = sealer.unprotect(sealed);
  if (!opened) return std::nullopt;
  return std::move(*opened);
}

std::expected<std::optional<std::string>, ProtectedFieldError> prepare_protected_field(
    const SettingsDocument& current, std::string_view key, const SecretSettingUpdate& update,
    const SecretProtector& sealer) {
  switch (update.kind()) {
    case SecretSettingUpdate::Kind::Keep: {
      // The sealed text is carried over as it is, so keeping a field works even when it cannot be
      // opened.
      auto stored = read_protected_field_text(current, key);
      if (!stored) return std::unexpected(ProtectedFieldError::ReadFailed);
      return std::move(*stored);
    }
    case SecretSettingUpdate::Kind::Clear:
      // A success holding no text, distinct from an error; set_protected_fields turns it into "".
      return std::optional<std::string>();
    case SecretSettingUpdate::Kind::Set: {
      auto sealed = sealer.protect(update.value().view());
      if (!sealed) return std::unexpected(ProtectedFieldError::SealFailed);
      return std::optional<std::string>(std::move(*sealed));
    }
  }
  // Reached only if the kind holds a value outside the enum.
  return std::unexpected(ProtectedFieldError::ReadFailed);
}

std::expected<SettingsDocument, SettingsError> set_protected_fields(const SettingsDocument& document,
                                                                    std::span<const ProtectedFieldText> fields) {
  if (!document.root.is_object()) return std::unexpected(SettingsError::not_object());
  // Edits go to a local copy, so a refused key later in the list leaves the caller's document
  // untouched.
  SettingsDocument result{document.general, document.root};
  for (const auto& [key, text] : fields) {
    // Keeps this function from overwriting ordinary settings. The error names the fixed
    // "SecretField", not the refused key.
    if (!is_protected_key(key)) return std::unexpected(SettingsError::invalid_value("SecretField"));
    // A cleared field stays present as "", which open_protected_field reads as nothing.
    result.root[std::string(key)] = text ? *text : std::string();
  }
  return result;
}

bool verify_protected_field(const SettingsDocument& saved, const SettingsDocument& previous, std::string_view key,
                            const SecretSettingUpdate& update, const SecretProtector& sealer) {
  // Read before the kind is looked at: a saved field that cannot be read fails even for Clear.
  auto saved_text = read_protected_field_text(saved, key);
  if (!saved_text) return false;
  switch (update.kind()) {
    case SecretSettingUpdate::Kind::Keep: {
      auto previous_text = read_protected_field_text(previous, key);
      // Compares sealed texts without opening them. Two absent texts are equal, so keeping an
      // unset field passes.
      return previous_text && *previous_text == *saved_text;
    }
    case SecretSettingUpdate::Kind::Clear:
      return !saved_text->has_value();
    case SecretSettingUpdate::Kind::Set: {
      if (!saved_text->has_value()) return false;
      // Opens the saved text and compares plain values, which proves that the secret can be
      // recovered and not merely that some text was stored.
      auto opened = sealer.unprotect(**saved_text);
      if (!opened) return false;
      const std::string_view expected = update.value().view();
      // Lengths are compared first, so the constant-time comparison only sees ranges of equal
      // size.
      return opened->size() == expected.size() &&
             constant_time_equal(std::as_bytes(std::span(opened->view())), std::as_bytes(std::span(expected)));
    }
  }
  return false;
}

std::expected<SecretBuffer, std::error_code> new_global_macro_consent() {
  const Uuid uuid = RARARODAR_TRY(new_uuid_v4());
  std::string value(kGlobalConsentTag);
  value += format_uuid_upper(uuid);
  SecretBuffer consent(value);
  // The plain string is wiped before its memory is released; the value lives on only in the
  // returned buffer.
  secure_wipe(value.data(), value.size());
  return consent;
}

std::optional<ConsentIdentity> check_global_consent_value(std::string_view value) {
  if (!is_consent_value(value)) return std::nullopt;
  const Sha256Digest digest = sha256(value);
  ConsentIdentity identity{};
  // Takes the leading 16 of the digest's 32 bytes. Equal values give equal identities, so the
  // identity can stand for a consent without showing it.
  std::copy_n(digest.begin(), identity.size(), identity.begin());
  return identity;
}

// Tests the form only and computes no hash. It is true in the same cases in which
// read_global_macro_consent gives an identity.
bool has_global_macro_consent(const SettingsDocument& document, const SecretProtector& sealer) {
  auto opened = open_protected_field(document, kGlobalConsentKey, sealer);
  return opened && is_consent_value(opened->view());
}

std::optional<ConsentIdentity> read_global_macro_consent(const SettingsDocument& document,
                                                         const SecretProtector& sealer) {
  auto opened = open_protected_field(document, kGlobalConsentKey, sealer);
  if (!opened) return std::nullopt;
  return check_global_consent_value(opened->view());
}

}  // namespace rararodar
