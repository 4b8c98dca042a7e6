/*
 * Maps error texts back to codes and pipe errors to macro errors.
 */
#include "macro/channel/macro_error_code.h"

#include "platform/pipe_error.h"

namespace rararodar {

std::optional<MacroErrorCode> macro_error_from_text(std::string_view text) {
  // The position in the table is the code's value, so texts and enum must keep the same order;
  // comparison is exact.
  for (size_t i = 0; i < kMacroErrorCodeTexts.size(); ++i) {
    if (kMacroErrorCodeTexts[i] == text) return static_cast<MacroErrorCode>(i);
  }
  return std::nullopt;
}

MacroErrorCode macro_error_from_pipe_error(PipeError error) {
  switch (error) {
    case PipeError::TimedOut: return MacroErrorCode::ProcessTimedOut;
    case PipeError::Cancelled: return MacroErrorCode::ProcessCancelled;
    default: return MacroErrorCode::ProcessUnavailable;
  }
}

}  // namespace rararodar
