#include "platform/clipboard_system.h"

namespace rararodar {

const char* describe(ClipboardSystemError error) {
  switch (error) {
    case ClipboardSystemError::Busy:
      return "the clipboard is open elsewhere";
    case ClipboardSystemError::Unavailable:
      return "the clipboard service is unavailable";
    case ClipboardSystemError::NotOpen:
      return "the clipboard is not open";
    case ClipboardSystemError::NotOffered:
      return "the format is not offered";
    case ClipboardSystemError::NoByteForm:
      return "the format has no byte form";
    case ClipboardSystemError::TooLarge:
      return "the format's data is too large";
    case ClipboardSystemError::TimedOut:
      return "the clipboard owner did not answer in time";
    case ClipboardSystemError::Refused:
      return "the clipboard owner refused the request";
  }
  return "unknown clipboard error";
}

}  // namespace rararodar
