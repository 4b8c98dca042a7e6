#pragma once

// A script run's user interaction on the desktop: its messages wait in the program's message slot for the
// message window, its file dialogs and browser opens go through the shared dialog port.

#include "macro/host/macro_interaction.h"
#include "macro/channel/script_run_services.h"
#include "transform/file_dialog_requests.h"

#include <memory>

namespace rararodar {

class DesktopMacroUiService final : public MacroUiService {
 public:
  DesktopMacroUiService(std::shared_ptr<ShellDialogPort> port, std::shared_ptr<MacroMessageSlot> slot);

  [[nodiscard]] std::optional<MessageChoice> show_message(const MessageIdentity& identity, MessagePayload payload,
                                                          const UserInteractionGate& gate) override;
  [[nodiscard]] std::expected<void, BrowserOpenError> open_in_browser(std::string_view url, uint64_t deadline_tick_ms,
                                                                      const CancelFlagByte& cancel) override;
  [[nodiscard]] std::optional<std::string> choose_save_file(const std::vector<std::string>& args,
                                                            uint64_t deadline_tick_ms,
                                                            const CancelFlagByte& cancel) override;
  [[nodiscard]] std::optional<std::string> choose_folder(const std::vector<std::string>& args,
                                                         uint64_t deadline_tick_ms,
                                                         const CancelFlagByte& cancel) override;

 private:
  std::shared_ptr<ShellDialogPort> port_;
  std::shared_ptr<MacroMessageSlot> slot_;
};

}  // namespace rararodar
