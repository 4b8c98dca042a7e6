#pragma once

// A saved macro run from the main window: the current clipboard in, the macro's text out onto the clipboard
// and into the history. Runs on its own worker thread and blocks it for the whole run.

#include "clipboard/item_identity.h"
#include "macro/channel/macro_error_code.h"
#include "services/clipboard_history_service.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// Runs the stored macro on the input (MacroRuntime::run_macro_definition).
using MacroDefinitionRunner = std::function<std::expected<std::string, MacroErrorCode>(
    std::string_view macro_id, const ClipboardData& input, bool advanced_allowed)>;

// Only the mode "Advanced" exactly, with the user's confirmation, asks for advanced processes.
[[nodiscard]] bool macro_advanced_allowed(std::string_view mode, bool confirmed);

// The clipboard sequence number of the published result, or the short code the window shows.
[[nodiscard]] std::expected<uint32_t, std::string> run_macro_request(ClipboardHistoryService& services,
                                                                     const MacroDefinitionRunner& run_definition,
                                                                     std::string_view macro_id, bool advanced_allowed,
                                                                     const std::optional<ItemIdentity>& identity);

}  // namespace rararodar
