#include "macro/macro_message_slot.h"

#include "common/clock.h"
#include "common/display_text.h"
#include "macro/rpc_frame.h"

#include <chrono>
#include <limits>

namespace rararodar {

namespace {
constexpr auto kPosterWaitStep = std::chrono::milliseconds(10);
}  // namespace

MessageAnswer message_answer_from_button(int button) {
  if (button == 0) return {false, 0};
  if (button == 1) return {false, 1};
  return {true, 2};
}

bool check_message_payload(const MessagePayload& payload) {
  return is_safe_display_text(payload.text, 16384, true) && is_safe_display_text(payload.title, 256, false);
}

std::optional<PendingMacroMessage> MacroMessageSlot::peek() const {
  std::lock_guard lock(mutex_);
  if (closed_ || !pending_ || pending_->answer) return std::nullopt;
  return pending_->message;
}

uint8_t MacroMessageSlot::answer(const MessageIdentity& identity, MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  if (closed_) return 3;
  if (!pending_ || pending_->message.identity != identity || pending_->answer) return 0;
  pending_->answer = answer;
  changed_.notify_all();
  return 255;
}

void MacroMessageSlot::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  pending_.reset();
  changed_.notify_all();
}

void MacroMessageSlot::withdraw(const MessageIdentity& identity) {
  std::lock_guard lock(mutex_);
  if (pending_ && pending_->message.identity == identity) pending_.reset();
  changed_.notify_all();
}

bool MacroMessageSlot::show_while_pending(const MessageIdentity& identity, const std::function<bool()>& show) {
  std::lock_guard lock(mutex_);
  if (closed_ || !pending_ || pending_->message.identity != identity || pending_->answer) return false;
  return show();
}

std::expected<MessageAnswer, MessagePostFailure> MacroMessageSlot::request(MessageIdentity identity,
                                                                           MessagePayload payload,
                                                                           const UserInteractionGate& keep_going) {
  if (!check_message_payload(payload) || !is_hex_digits(identity.launch_id, 64) || identity.request_id == 0 ||
      identity.call_id == 0) {
    return std::unexpected(MessagePostFailure::Refused);
  }
  if (keep_going() != 255) return std::unexpected(MessagePostFailure::GaveUp);
  {
    std::lock_guard lock(mutex_);
    if (closed_) return std::unexpected(MessagePostFailure::Closed);
    if (pending_) return std::unexpected(MessagePostFailure::Busy);
    if (last_sequence_ == std::numeric_limits<uint64_t>::max()) return std::unexpected(MessagePostFailure::Refused);
    identity.sequence = ++last_sequence_;
    pending_ = Pending{{identity, std::move(payload)}, std::nullopt};
  }
  struct WithdrawOnExit {
    MacroMessageSlot& slot;
    const MessageIdentity& identity;
    ~WithdrawOnExit() { slot.withdraw(identity); }
  } withdraw_on_exit{*this, identity};

  std::optional<MessageAnswer> answer;
  while (keep_going() == 255) {
    std::unique_lock lock(mutex_);
    if (closed_) return std::unexpected(MessagePostFailure::Closed);
    if (!pending_ || pending_->message.identity != identity) return std::unexpected(MessagePostFailure::GaveUp);
    if (pending_->answer) {
      answer = pending_->answer;
      break;
    }
    changed_.wait_for(lock, kPosterWaitStep);
  }
  if (!answer || keep_going() != 255) return std::unexpected(MessagePostFailure::GaveUp);
  return *answer;
}

void MacroMessageDriver::tick() {
  const auto request = slot_->peek();
  auto& shown = *shown_;
  if (!shown && !request) return;
  if (shown && request && shown->identity == request->identity) return;
  if (shown) {
    shown->window->close();
    shown.reset();
  }
  if (!request) return;
  auto window = make_window_ ? make_window_() : nullptr;
  if (!window) {
    slot_->close();
    return;
  }
  // A click reaches the slot only while this very request is the one on screen.
  std::weak_ptr<std::optional<Shown>> cell = shown_;
  auto answered = [cell, slot = slot_, identity = request->identity](int button) {
    const auto live = cell.lock();
    if (!live || !*live || (*live)->identity != identity) return;
    (void)slot->answer(identity, message_answer_from_button(button));
  };
  MacroMessageWindow& target = *window;
  const bool visible =
      slot_->show_while_pending(request->identity, [&] { return target.show(request->payload, answered); });
  if (!visible) {
    (void)slot_->answer(request->identity, kMessageWindowFailed);
    return;
  }
  shown = Shown{request->identity, std::move(window)};
}

void MacroMessageDriver::stop() {
  if (*shown_) {
    (*shown_)->window->close();
    shown_->reset();
  }
  slot_->close();
}

std::optional<MessageChoice> SlotMacroUiService::show_message(const MessageIdentity& identity, MessagePayload payload,
                                                              const UserInteractionGate& gate) {
  const auto answer = slot_->request(identity, std::move(payload), gate);
  if (!answer || answer->stop_run) return std::nullopt;
  return answer->choice == 0 ? MessageChoice::Ok : MessageChoice::Cancel;
}

uint8_t SlotMacroUiService::open_in_browser(std::string_view url, uint64_t deadline_tick_ms,
                                            const CancelFlagByte& cancel) {
  if (!open_browser_ || is_cancel_flag_set(cancel) || tick_count_now_ms() >= deadline_tick_ms) return 1;
  return open_browser_(url) ? 255 : 1;
}

std::optional<std::string> SlotMacroUiService::choose_save_file(const std::vector<std::string>& args,
                                                                uint64_t deadline_tick_ms, const CancelFlagByte& cancel) {
  if (!save_file_ || is_cancel_flag_set(cancel) || tick_count_now_ms() >= deadline_tick_ms) return std::nullopt;
  return save_file_(args);
}

std::optional<std::string> SlotMacroUiService::choose_folder(const std::vector<std::string>& args,
                                                             uint64_t deadline_tick_ms, const CancelFlagByte& cancel) {
  if (!folder_ || is_cancel_flag_set(cancel) || tick_count_now_ms() >= deadline_tick_ms) return std::nullopt;
  return folder_(args);
}

}  // namespace rararodar
