#pragma once

// Where a running macro's message meets the UI thread: the run's thread posts one request and waits, the UI
// thread's 10 ms driver shows it in the message window and stores the user's answer. At most one request is
// pending in the process; once closed, the slot accepts and shows nothing again.

#include "macro/host_operation.h"
#include "macro/script_run_services.h"

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace rararodar {

struct MessageAnswer {
  bool stop_run = false;
  uint8_t choice = 0;  // 0 OK, 1 Cancel, 2 stop the macro, 3 the window could not be shown
  bool operator==(const MessageAnswer&) const = default;
};
inline constexpr MessageAnswer kMessageWindowFailed{true, 3};

// The window's button number: 0 OK, 1 Cancel, anything else stops the macro.
[[nodiscard]] MessageAnswer message_answer_from_button(int button);

struct PendingMacroMessage {
  MessageIdentity identity;
  MessagePayload payload;
};

enum class MessagePostFailure : uint8_t { Refused, Busy, Closed, GaveUp };

class MacroMessageSlot {
 public:
  // The pending request when it has no answer yet.
  [[nodiscard]] std::optional<PendingMacroMessage> peek() const;
  // 255 stored; 0 no such unanswered request; 3 closed.
  uint8_t answer(const MessageIdentity& identity, MessageAnswer answer);
  void close();
  void withdraw(const MessageIdentity& identity);
  // Runs `show` under the lock while the request is still pending and unanswered; its result, else false.
  bool show_while_pending(const MessageIdentity& identity, const std::function<bool()>& show);

  // The poster's side: stores the request (the slot gives the sequence) and waits in steps of at most 10 ms
  // while `keep_going` gives 255. The request is withdrawn on every way out.
  [[nodiscard]] std::expected<MessageAnswer, MessagePostFailure> request(MessageIdentity identity,
                                                                         MessagePayload payload,
                                                                         const UserInteractionGate& keep_going);

 private:
  struct Pending {
    PendingMacroMessage message;
    std::optional<MessageAnswer> answer;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Pending> pending_;
  uint64_t last_sequence_ = 0;
  bool closed_ = false;
};

// The limits a message must keep to be shown.
[[nodiscard]] bool check_message_payload(const MessagePayload& payload);

// What the UI thread shows: one window, driven by `tick` every 10 ms.
class MacroMessageWindow {
 public:
  virtual ~MacroMessageWindow() = default;
  // Shows the message; `answered` is called with the button number (closing the frame counts as Cancel).
  [[nodiscard]] virtual bool show(const MessagePayload& payload, std::function<void(int button)> answered) = 0;
  virtual void close() = 0;
};

class MacroMessageDriver {
 public:
  using WindowFactory = std::function<std::unique_ptr<MacroMessageWindow>()>;
  MacroMessageDriver(std::shared_ptr<MacroMessageSlot> slot, WindowFactory make_window)
      : slot_(std::move(slot)), make_window_(std::move(make_window)) {}
  // One step: keeps the window in step with the slot.
  void tick();
  // At teardown: closes the window and the slot.
  void stop();

 private:
  struct Shown {
    MessageIdentity identity;
    std::unique_ptr<MacroMessageWindow> window;
  };
  std::shared_ptr<MacroMessageSlot> slot_;
  WindowFactory make_window_;
  std::shared_ptr<std::optional<Shown>> shown_ = std::make_shared<std::optional<Shown>>();
};

// The UI service runs hand to the runtime: messages go through the slot; the browser and the file dialogs
// through the given functions (absent ones fail).
class SlotMacroUiService final : public MacroUiService {
 public:
  using BrowserOpener = std::function<bool(std::string_view url)>;
  using PathChooser = std::function<std::optional<std::string>(const std::vector<std::string>& args)>;
  SlotMacroUiService(std::shared_ptr<MacroMessageSlot> slot, BrowserOpener open_browser, PathChooser save_file,
                     PathChooser folder)
      : slot_(std::move(slot)),
        open_browser_(std::move(open_browser)),
        save_file_(std::move(save_file)),
        folder_(std::move(folder)) {}
  std::optional<MessageChoice> show_message(const MessageIdentity& identity, MessagePayload payload,
                                            const UserInteractionGate& gate) override;
  uint8_t open_in_browser(std::string_view url, uint64_t deadline_tick_ms, const CancelFlagByte& cancel) override;
  std::optional<std::string> choose_save_file(const std::vector<std::string>& args, uint64_t deadline_tick_ms,
                                              const CancelFlagByte& cancel) override;
  std::optional<std::string> choose_folder(const std::vector<std::string>& args, uint64_t deadline_tick_ms,
                                           const CancelFlagByte& cancel) override;

 private:
  std::shared_ptr<MacroMessageSlot> slot_;
  BrowserOpener open_browser_;
  PathChooser save_file_;
  PathChooser folder_;
};

}  // namespace rararodar
