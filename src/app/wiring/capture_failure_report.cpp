#include "app/wiring/capture_failure_report.h"

#include "common/display_text.h"

namespace rararodar {

std::optional<std::string> capture_failure_line(const ClipboardChangeCompletion& completion) {
  if (completion.status != ClipboardCaptureStatus::NotSaved || completion.failure.empty()) return std::nullopt;
  return "rararodar: a copy was not saved to the clipboard history: " + escape_for_display(completion.failure) + "\n";
}

}  // namespace rararodar
