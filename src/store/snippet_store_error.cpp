/*
 * Turns store error codes into fixed texts and document read failures into short descriptions,
 * which the store puts into the detail of its errors.
 */
#include "store/snippet_store_error.h"

namespace rararodar {

// The results are string literals, so they stay valid for the whole run and must not be freed.
const char* snippet_store_error_text(SnippetStoreErrorCode code) {
  switch (code) {
    case SnippetStoreErrorCode::ReadFailed: return "snippet_store_read_failed";
    case SnippetStoreErrorCode::IoFailed: return "snippet_store_io_failed";
    case SnippetStoreErrorCode::IdentityInvalid: return "snippet_store_identity_invalid";
    case SnippetStoreErrorCode::FieldInvalid: return "snippet_store_field_invalid";
    case SnippetStoreErrorCode::Conflict: return "snippet_store_conflict";
    case SnippetStoreErrorCode::SerializeFailed: return "snippet_store_serialize_failed";
    case SnippetStoreErrorCode::ReplaceFailed: return "snippet_store_replace_failed";
    case SnippetStoreErrorCode::RecoveryTokenInvalid: return "snippet_store_recovery_token_invalid";
    case SnippetStoreErrorCode::RecoveryUnavailable: return "snippet_store_recovery_unavailable";
    case SnippetStoreErrorCode::RecoveryConflict: return "snippet_store_recovery_conflict";
    case SnippetStoreErrorCode::RecoveryWriteFailed: return "snippet_store_recovery_write_failed";
    case SnippetStoreErrorCode::RecoveryValidationFailed: return "snippet_store_recovery_validation_failed";
    case SnippetStoreErrorCode::RollbackIncomplete: return "snippet_store_rollback_incomplete";
  }
  // Reached only by a value outside the enum, which then reads like IoFailed.
  return "snippet_store_io_failed";
}

std::string describe(const SnippetReadError& error) {
  switch (error.failure) {
    case SnippetReadFailure::TooLarge: return "too large";
    // Only this case uses the message; the other failures leave it empty.
    case SnippetReadFailure::Syntax: return "syntax: " + error.message;
    case SnippetReadFailure::NotAnArray: return "not an array";
    case SnippetReadFailure::TooManyItems: return "too many items";
    // The index counts from zero: the third element gives "invalid item 2".
    case SnippetReadFailure::InvalidItem: return "invalid item " + std::to_string(error.index);
  }
  return "invalid";
}

}  // namespace rararodar
