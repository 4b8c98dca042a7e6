/*
 * Carries a macro's messages to the shared message slot, and its browser opens and file or folder
 * questions to the shell dialog port. The calls keep no state between them beyond those two shared
 * pointers, so answers come straight back as return values. Without a port, opening an address
 * fails as Invalid and both choosers return no path, while messages depend on the slot alone.
 */
#include "macro/host/desktop_macro_ui_service.h"

namespace rararodar {

DesktopMacroUiService::DesktopMacroUiService(std::shared_ptr<ShellDialogPort> port,
                                             std::shared_ptr<MacroMessageSlot> slot)
    : port_(std::move(port)), slot_(std::move(slot)) {}

// An empty result covers both a failed submission and a code other than OK or Cancel, so a caller
// cannot tell these apart.
std::optional<MessageChoice> DesktopMacroUiService::show_message(const MessageIdentity& identity,
                                                                 MessagePayload payload,
                                                                 const UserInteractionGate& gate) {
  // All three ids go into the key, which ties the answer to this one call of this one request.
  const MacroMessageKey key{identity.launch_id, identity.request_id, identity.call_id};
  const auto [failed, code] = submit_macro_message_request(slot_, key, payload, gate);
  if (failed) return std::nullopt;
  if (code == kMacroMessageOk) return MessageChoice::Ok;
  if (code == kMacroMessageCancel) return MessageChoice::Cancel;
  return std::nullopt;
}

std::expected<void, BrowserOpenError> DesktopMacroUiService::open_in_browser(std::string_view url, uint64_t,
                                                                             const CancelFlagByte& cancel) {
  if (!port_) return std::unexpected(BrowserOpenError::Invalid);
  switch (port_->open_url_checked(url, cancel)) {
    case ShellLaunchResult::Opened: return {};
    case ShellLaunchResult::Invalid: return std::unexpected(BrowserOpenError::Invalid);
    case ShellLaunchResult::Cancelled: return std::unexpected(BrowserOpenError::Cancelled);
    case ShellLaunchResult::LaunchFailed: return std::unexpected(BrowserOpenError::LaunchFailed);
  }
  // Reached only if the port returns a value outside the four cases above; it is then reported as
  // Invalid.
  return std::unexpected(BrowserOpenError::Invalid);
}

std::optional<std::string> DesktopMacroUiService::choose_save_file(const std::vector<std::string>& args,
                                                                   uint64_t deadline_tick_ms,
                                                                   const CancelFlagByte& cancel) {
  if (!port_) return std::nullopt;
  auto path = port_->ask_save_file(args, deadline_tick_ms, cancel);
  // The chooser's result is optional text, so why there is no path is not passed on.
  if (!path) return std::nullopt;
  return std::move(*path);
}

std::optional<std::string> DesktopMacroUiService::choose_folder(const std::vector<std::string>& args,
                                                                uint64_t deadline_tick_ms,
                                                                const CancelFlagByte& cancel) {
  if (!port_) return std::nullopt;
  auto path = port_->ask_folder(args, deadline_tick_ms, cancel);
  if (!path) return std::nullopt;
  return std::move(*path);
}

}  // namespace rararodar
