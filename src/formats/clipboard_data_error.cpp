/*
 * Turns a refusal reason into its fixed English name, as a string literal that the caller must not
 * free.
 */
#include "formats/clipboard_data_error.h"

namespace rararodar {

const char* clipboard_data_error_name(ClipboardDataError error) {
  switch (error) {
    case ClipboardDataError::Empty: return "Empty";
    case ClipboardDataError::EmbeddedNul: return "EmbeddedNul";
    case ClipboardDataError::InvalidCfHtml: return "InvalidCfHtml";
    case ClipboardDataError::InvalidImageMetadata: return "InvalidImageMetadata";
    case ClipboardDataError::InvalidFilePath: return "InvalidFilePath";
    case ClipboardDataError::InvalidUnknownFormat: return "InvalidUnknownFormat";
    case ClipboardDataError::LimitExceeded: return "LimitExceeded";
    case ClipboardDataError::SizeOverflow: return "SizeOverflow";
  }
  // Reached only by a value outside the listed enumerators; a new enumerator needs its own case or
  // ends up here.
  return "Unknown";
}

}  // namespace rararodar
