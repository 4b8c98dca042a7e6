/*
 * Keeps the generation counter and the active request's token under one mutex, so a start, a
 * finish and a cancel cannot interleave. The cancelled mark is a separate atomic, read without
 * that lock.
 */
#include "ai/smart_action_state.h"

namespace rararodar {

SmartActionState::Started SmartActionState::begin_recommendation() {
  std::lock_guard lock(mutex_);
  if (active_) active_->token->store(true);
  ++latest_generation_;
  active_ = Started{latest_generation_, std::make_shared<std::atomic<bool>>(false)};
  return *active_;
}

bool SmartActionState::finish_recommendation(uint64_t generation) {
  std::lock_guard lock(mutex_);
  // With generation 3 running, a cancel moves the counter to 4, so finishing 3 returns false.
  if (generation != latest_generation_ || !active_ || active_->generation != generation) return false;
  active_.reset();
  return true;
}

void SmartActionState::cancel_current_recommendation() {
  std::lock_guard lock(mutex_);
  if (!active_) return;
  ++latest_generation_;
  active_->token->store(true);
  active_.reset();
}

void SmartActionState::cancel_marking_cancelled() {
  // Set first, because the call below returns early when nothing is running and the mark must hold
  // then too.
  cancelled_.store(true);
  cancel_current_recommendation();
}

}  // namespace rararodar
