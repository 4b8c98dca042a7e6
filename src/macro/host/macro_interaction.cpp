#include "macro/host/macro_interaction.h"

#include "common/display_text.h"

#include <algorithm>
#include <utility>

namespace rararodar {
namespace {

constexpr auto kAnswerPoll = std::chrono::milliseconds(10);

bool is_hex_id(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// A stop ends the request with the verdict's own value as its code.
std::pair<bool, uint8_t> gave_up(UserInteractionVerdict stop) { return {true, std::to_underlying(stop)}; }

}  // namespace

std::optional<PendingMacroMessage> MacroMessageSlot::pending() const {
  std::lock_guard lock(mutex_);
  if (!request_ || request_->answer) return std::nullopt;
  return request_->message;
}

bool MacroMessageSlot::answer(const MacroMessageKey& key, uint64_t sequence, MacroMessageAnswer answer) {
  std::lock_guard lock(mutex_);
  if (closed_ || !request_ || request_->answer || request_->message.key != key ||
      request_->message.sequence != sequence) {
    return false;
  }
  request_->answer = answer;
  changed_.notify_all();
  changed_locked();
  return true;
}

void MacroMessageSlot::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  request_.reset();
  changed_.notify_all();
  changed_locked();
}

void MacroMessageSlot::watch(std::function<void()> on_change) {
  std::lock_guard lock(mutex_);
  on_change_ = std::move(on_change);
}

void MacroMessageSlot::changed_locked() {
  if (on_change_) on_change_();
}

void MacroMessageSlot::withdraw(const MacroMessageKey& key, uint64_t sequence) {
  std::lock_guard lock(mutex_);
  if (request_ && request_->message.key == key && request_->message.sequence == sequence) {
    request_.reset();
    changed_locked();
  }
}

std::pair<bool, uint8_t> submit_macro_message_request(const std::shared_ptr<MacroMessageSlot>& slot,
                                                      const MacroMessageKey& key, const MessagePayload& message,
                                                      const UserInteractionGate& stop_check) {
  if (!is_safe_display_text(message.text, 16384, true) || !is_safe_display_text(message.title, 256, false) ||
      !is_hex_id(key.request_id) || key.first == 0 || key.second == 0) {
    return {true, 0};
  }
  if (!slot) return {true, 3};
  if (const auto stop = stop_check(); stop != UserInteractionVerdict::GoOn) return gave_up(stop);
  uint64_t sequence = 0;
  {
    std::lock_guard lock(slot->mutex_);
    if (slot->closed_) return {true, 3};
    if (slot->request_) return {true, 1};
    if (slot->counter_ == UINT64_MAX) return {true, 3};
    sequence = ++slot->counter_;
    slot->request_ = MacroMessageSlot::Request{{key, sequence, message}, std::nullopt};
    slot->changed_locked();
  }
  // No stale message stays offered to the user, whatever way this ends.
  struct Withdraw {
    MacroMessageSlot& slot;
    const MacroMessageKey& key;
    uint64_t sequence;
    ~Withdraw() { slot.withdraw(key, sequence); }
  } withdraw{*slot, key, sequence};
  for (;;) {
    if (const auto stop = stop_check(); stop != UserInteractionVerdict::GoOn) return gave_up(stop);
    std::unique_lock lock(slot->mutex_);
    const auto& request = slot->request_;
    if (slot->closed_ || !request || request->message.key != key || request->message.sequence != sequence) {
      return {true, 3};
    }
    if (request->answer) {
      const MacroMessageAnswer answer = *request->answer;
      lock.unlock();
      if (const auto stop = stop_check(); stop != UserInteractionVerdict::GoOn) return gave_up(stop);
      return {answer.failed, answer.code};
    }
    slot->changed_.wait_for(lock, kAnswerPoll);
  }
}

MacroInteractionControl::MacroInteractionControl(std::shared_ptr<std::atomic<bool>> stop_flag)
    : stop_flag_(std::move(stop_flag)) {}

void MacroInteractionControl::attach_message_slot(std::shared_ptr<MacroMessageSlot> slot) {
  std::lock_guard lock(mutex_);
  slot_ = std::move(slot);
}

std::shared_ptr<MacroMessageSlot> MacroInteractionControl::message_slot() const {
  std::lock_guard lock(mutex_);
  return slot_;
}

MacroInteractionControl::RunTicket::RunTicket(MacroInteractionControl& control, RunCancelFlag cancel)
    : control_(control), cancel_(std::move(cancel)) {
  std::lock_guard lock(control_.mutex_);
  ++control_.runs_;
  if (cancel_) control_.cancels_.push_back(cancel_);
}

MacroInteractionControl::RunTicket::~RunTicket() {
  std::lock_guard lock(control_.mutex_);
  --control_.runs_;
  if (cancel_) std::erase(control_.cancels_, cancel_);
  control_.runs_changed_.notify_all();
}

void MacroInteractionControl::cancel_runs() {
  std::lock_guard lock(mutex_);
  for (const RunCancelFlag& cancel : cancels_) cancel->store(1);
}

bool MacroInteractionControl::stop(std::chrono::nanoseconds timeout) {
  stop_flag_->store(true);
  cancel_runs();
  if (const auto slot = message_slot()) slot->close();
  std::unique_lock lock(mutex_);
  return runs_changed_.wait_for(lock, timeout, [&] { return runs_ == 0; });
}

}  // namespace rararodar
