#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace rararodar {

enum class SnippetStoreErrorCode : uint8_t {
  ReadFailed = 0,
  IoFailed = 1,
  IdentityInvalid = 2,
  FieldInvalid = 3,
  Conflict = 4,
  SerializeFailed = 5,
  ReplaceFailed = 6,
  RecoveryTokenInvalid = 7,
  RecoveryUnavailable = 8,
  RecoveryConflict = 9,
  RecoveryWriteFailed = 10,
  RecoveryValidationFailed = 11,
  RollbackIncomplete = 12,
};

// Why a snippet document did not read.
enum class SnippetReadFailure : uint8_t { TooLarge, Syntax, NotAnArray, TooManyItems, InvalidItem };

struct SnippetReadError {
  SnippetReadFailure failure;
  std::string message;  // the JSON reader's text for Syntax
  size_t index = 0;     // the element for InvalidItem
};

struct SnippetStoreError {
  SnippetStoreErrorCode code;
  std::string detail;               // read reason, system error or writer failure text
  bool primary_restored = false;    // RollbackIncomplete only
  bool backup_restored = false;     // RollbackIncomplete only
  std::error_code system_error{};   // IoFailed: the system's error, when a system call failed
};

// "snippet_store_read_failed" and the other code texts.
const char* snippet_store_error_text(SnippetStoreErrorCode code);
std::string describe(const SnippetReadError& error);

}  // namespace rararodar
