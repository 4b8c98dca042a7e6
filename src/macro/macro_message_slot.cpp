/*
 * Passes one message request at a time to an answering thread and carries the answer back to the
 * thread that posted it. post_and_wait stores the request under the mutex with a fresh sequence
 * number, then loops until an answer is stored, the slot closes or the caller gives up. Meanwhile
 * pending shows the request to the other side and answer accepts a reply whose identity matches.
 */
#include "macro/macro_message_slot.h"

#include <algorithm>

#include "common/display_text.h"

namespace rararodar {

MessageAnswer message_answer_from_button(int button) {
  if (button == 0) return {false, 0};
  if (button == 1) return {false, 1};
  return {true, 2};
}

bool is_valid_message_request(std::string_view launch_id, const MessagePayload& payload) {
  const bool hex_id = launch_id.size() == 64 && std::ranges::all_of(launch_id, [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                      });
  return hex_id && is_safe_display_text(payload.text, 16384, true) && is_safe_display_text(payload.title, 256, false);
}

std::expected<MessageAnswer, MessagePostError> MacroMessageSlot::post_and_wait(
    std::string launch_id, uint64_t request_id, uint64_t call_id, MessagePayload payload,
    const std::function<bool()>& keep_waiting, std::chrono::milliseconds step) {
  if (!is_valid_message_request(launch_id, payload)) return std::unexpected(MessagePostError::InvalidRequest);
  std::unique_lock lock(mutex_);
  if (closed_) return std::unexpected(MessagePostError::SlotClosed);
  if (pending_) return std::unexpected(MessagePostError::Busy);
  const MessageIdentity identity{std::move(launch_id), request_id, call_id, next_sequence_++};
  pending_ = PendingMacroMessage{identity, std::move(payload)};
  answer_.reset();
  while (true) {
    if (answer_) {
      const MessageAnswer answer = *answer_;
      answer_.reset();
      pending_.reset();
      return answer;
    }
    if (closed_) return std::unexpected(MessagePostError::SlotClosed);
    // The callback runs without the mutex, so it may call into this slot, and answer or close can
    // run meanwhile. An answer stored during the callback therefore wins over a withdrawal.
    lock.unlock();
    const bool waiting = !keep_waiting || keep_waiting();
    lock.lock();
    if (!waiting && !answer_) {
      pending_.reset();
      return std::unexpected(MessagePostError::Withdrawn);
    }
    // Both are tested again under the lock, or a notification sent during the callback would be
    // slept through. Without one, keep_waiting is asked again after each step.
    if (!answer_ && !closed_) changed_.wait_for(lock, step);
  }
}

std::optional<PendingMacroMessage> MacroMessageSlot::pending() const {
  std::lock_guard lock(mutex_);
  // An answered request is hidden at once, even before the poster wakes and clears it.
  if (closed_ || answer_) return std::nullopt;
  return pending_;
}

bool MacroMessageSlot::answer(const MessageIdentity& identity, MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  if (closed_ || !pending_ || answer_ || !(pending_->identity == identity)) return false;
  answer_ = answer;
  changed_.notify_all();
  return true;
}

void MacroMessageSlot::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  pending_.reset();
  answer_.reset();
  changed_.notify_all();
}

bool MacroMessageSlot::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace rararodar
