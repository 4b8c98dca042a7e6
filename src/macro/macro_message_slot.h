#pragma once

// Where a running macro's `ui.message` request meets the UI thread: at most one pending request and its
// answer, under one mutex and condition variable. The macro's thread posts and waits; the UI thread
// reads the pending request, shows it and answers it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "macro/host_operation.h"

namespace rararodar {

struct MessageIdentity {
  std::string launch_id;  // 64 hexadecimal characters
  uint64_t request_id = 0;
  uint64_t call_id = 0;
  uint64_t sequence = 0;  // given by the slot when the request is stored
  bool operator==(const MessageIdentity&) const = default;
};

struct PendingMacroMessage {
  MessageIdentity identity;
  MessagePayload payload;
};

// choice: 0 OK, 1 cancel, 2 stopped by the user, 3 the window failed.
struct MessageAnswer {
  bool stop_run = false;
  uint8_t choice = 0;
  bool operator==(const MessageAnswer&) const = default;
};

// The window's button number as an answer: 0 OK, 1 cancel, anything else stops the macro.
MessageAnswer message_answer_from_button(int button);
inline constexpr MessageAnswer kWindowFailedAnswer{true, 3};

enum class MessagePostError : uint8_t {
  InvalidRequest,  // the launch id, text or title breaks the rules
  SlotClosed,
  Busy,            // another request is waiting
  Withdrawn,       // the run stopped waiting before an answer came
};

class MacroMessageSlot {
 public:
  // Host side: stores the request and waits in steps of `step` until it is answered, the slot closes, or
  // `keep_waiting` turns false (then the request is withdrawn).
  [[nodiscard]] std::expected<MessageAnswer, MessagePostError> post_and_wait(
      std::string launch_id, uint64_t request_id, uint64_t call_id, MessagePayload payload,
      const std::function<bool()>& keep_waiting, std::chrono::milliseconds step = std::chrono::milliseconds(10));

  // UI side.
  std::optional<PendingMacroMessage> pending() const;
  // Stores the first answer for the matching waiting request; false for any other.
  bool answer(const MessageIdentity& identity, MessageAnswer answer);
  // Closes for good: drops the pending request and wakes every waiter.
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<PendingMacroMessage> pending_;
  std::optional<MessageAnswer> answer_;
  uint64_t next_sequence_ = 1;
  bool closed_ = false;
};

// The request checks of `ui.message` on the host side: the launch id is 64 hexadecimal characters, the
// text 1 to 16,384 bytes (tab, LF and CR allowed), the title 1 to 256 bytes on one line.
bool is_valid_message_request(std::string_view launch_id, const MessagePayload& payload);

}  // namespace rararodar
