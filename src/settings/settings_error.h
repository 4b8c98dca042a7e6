#pragma once

#include <string>
#include <system_error>

namespace rararodar {

// The failure of every settings operation. The first five kinds come from turning bytes or JSON values into
// settings; the rest from file operations.
enum class SettingsErrorKind {
  TooLarge,         // settings bytes longer than 1 MiB
  Json,             // not acceptable JSON; `detail` is the reader's message
  NotObject,        // the root value is not an object
  WrongType,        // `detail` is the key present with a JSON type it does not take
  InvalidValue,     // `detail` is the key or group name whose value is outside its accepted values
  Io,               // opening, reading, writing or inspecting a file failed; `code` is the system's error
  ExternalChange,   // the file no longer holds the bytes the store last read or wrote
  Serialize,        // the document cannot be rendered as JSON text
  WriteRejected,    // replacing the target by the written temporary file failed
  InvalidTag,       // a file tag or a quarantine file name is not acceptable
  InvalidDefaults,  // a defaults document, or a repaired document, is not a pristine default document
};

struct SettingsError {
  SettingsErrorKind kind;
  std::string detail;     // key or group name, or a message, depending on the kind
  std::error_code code;   // the system's error for Io and WriteRejected, when there is one

  static SettingsError too_large() { return {SettingsErrorKind::TooLarge, {}, {}}; }
  static SettingsError json(std::string message) { return {SettingsErrorKind::Json, std::move(message), {}}; }
  static SettingsError not_object() { return {SettingsErrorKind::NotObject, {}, {}}; }
  static SettingsError wrong_type(std::string key) { return {SettingsErrorKind::WrongType, std::move(key), {}}; }
  static SettingsError invalid_value(std::string name) {
    return {SettingsErrorKind::InvalidValue, std::move(name), {}};
  }
  static SettingsError io(std::error_code code, std::string message = {}) {
    return {SettingsErrorKind::Io, std::move(message), code};
  }
  static SettingsError external_change() { return {SettingsErrorKind::ExternalChange, {}, {}}; }
  static SettingsError serialize(std::string message) {
    return {SettingsErrorKind::Serialize, std::move(message), {}};
  }
  static SettingsError write_rejected(std::error_code code, std::string message = {}) {
    return {SettingsErrorKind::WriteRejected, std::move(message), code};
  }
  static SettingsError invalid_tag() { return {SettingsErrorKind::InvalidTag, {}, {}}; }
  static SettingsError invalid_defaults() { return {SettingsErrorKind::InvalidDefaults, {}, {}}; }

  friend bool operator==(const SettingsError&, const SettingsError&) = default;
};

// Short English description for diagnostics ("InvalidValue(WindowSize)"); no user-facing text.
std::string describe(const SettingsError& error);

}  // namespace rararodar
