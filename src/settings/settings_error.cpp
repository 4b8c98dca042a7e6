/*
 * Renders a settings error as one line of diagnostic text: the kind's name, then detail and system
 * message in parentheses when there are any.
 */
#include "settings/settings_error.h"

#include "common/display_text.h"

namespace rararodar {

namespace {

// Has no default case, so compilers can warn when a new kind lacks a name. "Unknown" covers values
// outside the enum.
const char* kind_name(SettingsErrorKind kind) {
  switch (kind) {
    case SettingsErrorKind::TooLarge: return "TooLarge";
    case SettingsErrorKind::Json: return "Json";
    case SettingsErrorKind::NotObject: return "NotObject";
    case SettingsErrorKind::WrongType: return "WrongType";
    case SettingsErrorKind::InvalidValue: return "InvalidValue";
    case SettingsErrorKind::Io: return "Io";
    case SettingsErrorKind::ExternalChange: return "ExternalChange";
    case SettingsErrorKind::Serialize: return "Serialize";
    case SettingsErrorKind::WriteRejected: return "WriteRejected";
    case SettingsErrorKind::InvalidTag: return "InvalidTag";
    case SettingsErrorKind::InvalidDefaults: return "InvalidDefaults";
  }
  return "Unknown";
}

}  // namespace

std::string describe(const SettingsError& error) {
  std::string text = kind_name(error.kind);
  // The detail may quote bytes of the file.
  std::string inner = escape_for_display(error.detail);
  // An error_code tests true when its value is not zero. With detail "open" and a code the result
  // is "Io(open: <system message>)"; without detail the colon is dropped.
  if (error.code) {
    if (!inner.empty()) inner += ": ";
    inner += error.code.message();
  }
  // No empty parentheses: not_object() gives plain "NotObject".
  if (!inner.empty()) text += "(" + inner + ")";
  return text;
}

}  // namespace rararodar
