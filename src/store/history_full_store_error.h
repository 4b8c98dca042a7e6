#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace rararodar {

enum class HistoryFullStoreErrorKind {
  Io,                   // reading, creating, deleting or listing a file or folder failed
  Json,                 // serialising a document, or reading a ledger or an unknown-format list, failed
  Invalid,              // data or files break the store's rules, or bad arguments
  Conflict,             // history.json is not what the store last read or wrote, or an asset name is taken
  ConflictDuringWrite,  // history.json changed after the safety copy had been written
  WriteFailed,          // a later write step failed after the safety copy had been written
  SystemCall,           // a system call failed: the final replace, moving an asset into place, making a GUID
  ItemNotKept,        // the new item would be trimmed away at once (pinned items fill the history)
};

struct HistoryFullStoreError {
  HistoryFullStoreErrorKind kind;
  std::error_code code;          // Io, SystemCall
  std::string message;           // Io, Json
  bool backup_restored = false;  // ConflictDuringWrite, WriteFailed
  uint8_t stage = 0;             // WriteFailed: 0 safety copy check, 1 re-read of history.json, 2 its write
  std::filesystem::path link;    // Invalid: the symbolic link that was refused, when that was the reason

  static HistoryFullStoreError of(HistoryFullStoreErrorKind kind) { return {kind, {}, {}, false, 0, {}}; }
  static HistoryFullStoreError invalid() { return of(HistoryFullStoreErrorKind::Invalid); }
  static HistoryFullStoreError link_refused(std::filesystem::path link) {
    auto error = invalid();
    error.message = link.string() + " is a symbolic link";
    error.link = std::move(link);
    return error;
  }
  static HistoryFullStoreError conflict() { return of(HistoryFullStoreErrorKind::Conflict); }
  static HistoryFullStoreError io(std::error_code code, std::string message = {}) {
    return {HistoryFullStoreErrorKind::Io, code, std::move(message), false, 0, {}};
  }
  static HistoryFullStoreError json(std::string message) {
    return {HistoryFullStoreErrorKind::Json, {}, std::move(message), false, 0, {}};
  }
  static HistoryFullStoreError system_call(std::error_code code, std::string message = {}) {
    return {HistoryFullStoreErrorKind::SystemCall, code, std::move(message), false, 0, {}};
  }
};

std::string describe(const HistoryFullStoreError& error);

}  // namespace rararodar
