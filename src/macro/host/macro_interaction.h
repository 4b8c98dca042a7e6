#pragma once

// What lets the program end with no macro run outliving its window: the stop flag, the count of runs in
// progress, and the slot where a macro's message waits for the user's answer.

#include "macro/channel/host_operation.h"
#include "macro/channel/script_run_services.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {

// A 64-digit hex request id and two non-zero numbers.
struct MacroMessageKey {
  std::string request_id;
  uint64_t first = 0;
  uint64_t second = 0;
  bool operator==(const MacroMessageKey&) const = default;
};

// The codes a message window answers with when the user chose a button.
inline constexpr uint8_t kMacroMessageOk = 0;
inline constexpr uint8_t kMacroMessageCancel = 1;

struct MacroMessageAnswer {
  bool failed = false;
  uint8_t code = 0;
  bool operator==(const MacroMessageAnswer&) const = default;
};

struct PendingMacroMessage {
  MacroMessageKey key;
  uint64_t sequence = 0;
  MessagePayload message;
};

// One message at a time waits here; the UI reads it, answers it or lets it be withdrawn.
class MacroMessageSlot {
 public:
  [[nodiscard]] std::optional<PendingMacroMessage> pending() const;
  // True when the answer reached the request it names, which was still waiting.
  bool answer(const MacroMessageKey& key, uint64_t sequence, MacroMessageAnswer answer);
  // Releases a waiting macro at once; nothing can be posted afterwards.
  void close();
  // `on_change` runs (on the thread that made the change, under the slot's lock: it may only post) whenever
  // a request comes, is answered or withdrawn, or the slot closes. Empty stops the calls.
  void watch(std::function<void()> on_change);

 private:
  friend std::pair<bool, uint8_t> submit_macro_message_request(const std::shared_ptr<MacroMessageSlot>& slot,
                                                               const MacroMessageKey& key,
                                                               const MessagePayload& message,
                                                               const UserInteractionGate& stop_check);
  struct Request {
    PendingMacroMessage message;
    std::optional<MacroMessageAnswer> answer;
  };
  void withdraw(const MacroMessageKey& key, uint64_t sequence);
  void changed_locked();
  mutable std::mutex mutex_;
  std::function<void()> on_change_;
  std::condition_variable changed_;
  std::optional<Request> request_;
  bool closed_ = false;
  uint64_t counter_ = 0;
};

// Posts the message and waits for its answer; gives up when `stop_check` says other than go on. Failures: 0 invalid
// message or key, 1 another message waits, 3 the slot is gone or closed, else the stop check's verdict as its value.
[[nodiscard]] std::pair<bool, uint8_t> submit_macro_message_request(const std::shared_ptr<MacroMessageSlot>& slot,
                                                                    const MacroMessageKey& key,
                                                                    const MessagePayload& message,
                                                                    const UserInteractionGate& stop_check);

class MacroInteractionControl {
 public:
  explicit MacroInteractionControl(std::shared_ptr<std::atomic<bool>> stop_flag);

  void attach_message_slot(std::shared_ptr<MacroMessageSlot> slot);
  [[nodiscard]] std::shared_ptr<MacroMessageSlot> message_slot() const;
  [[nodiscard]] bool stopping() const { return stop_flag_->load(); }

  // Counts one run in progress for as long as it lives; its `cancel` flag (when given) is raised by a stop.
  class RunTicket {
   public:
    explicit RunTicket(MacroInteractionControl& control, RunCancelFlag cancel = nullptr);
    ~RunTicket();
    RunTicket(const RunTicket&) = delete;
    RunTicket& operator=(const RunTicket&) = delete;

   private:
    MacroInteractionControl& control_;
    RunCancelFlag cancel_;
  };

  // Raises the cancel flag of every run in progress: what each waits on (a dialog, a message, a request)
  // gives up, and none goes on. Later runs are not affected.
  void cancel_runs();
  // Sets the stop flag, cancels the runs, releases a waiting message and waits up to `timeout` for the runs
  // to end; true when none is left.
  [[nodiscard]] bool stop(std::chrono::nanoseconds timeout);

 private:
  std::shared_ptr<std::atomic<bool>> stop_flag_;
  mutable std::mutex mutex_;
  std::condition_variable runs_changed_;
  uint64_t runs_ = 0;
  std::vector<RunCancelFlag> cancels_;  // the flags of the runs in progress that gave one
  std::shared_ptr<MacroMessageSlot> slot_;
};

}  // namespace rararodar
