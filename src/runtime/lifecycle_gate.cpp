#include "runtime/lifecycle_gate.h"

#include <limits>

namespace rararodar {

std::shared_ptr<LifecycleGate> LifecycleGate::create() { return std::shared_ptr<LifecycleGate>(new LifecycleGate()); }

LifecycleToken& LifecycleToken::operator=(LifecycleToken&& other) noexcept {
  if (this != &other) {
    release();
    gate_ = std::move(other.gate_);
  }
  return *this;
}

void LifecycleToken::release() {
  if (!gate_) return;
  {
    auto fields = gate_->lock().lock_ignoring_poison();
    if (fields->active > 0) --fields->active;
  }
  gate_.reset();
}

namespace {

bool admit(LifecycleGate::Fields& fields, bool while_stopping) {
  const bool open = fields.state == GateState::Running ||
                    (while_stopping && fields.state == GateState::Stopping && !fields.forced_exit);
  if (!open || fields.active == std::numeric_limits<uint64_t>::max()) return false;
  ++fields.active;
  return true;
}

}  // namespace

std::optional<LifecycleToken> lifecycle_gate_enter(const std::shared_ptr<LifecycleGate>& gate) {
  auto fields = gate->lock().try_lock_tolerant();
  if (!fields || !admit(**fields, false)) return std::nullopt;
  return LifecycleToken(gate);
}

std::optional<LifecycleToken> lifecycle_gate_enter_to_finish(const std::shared_ptr<LifecycleGate>& gate) {
  auto fields = gate->lock().try_lock_tolerant();
  if (!fields || !admit(**fields, true)) return std::nullopt;
  return LifecycleToken(gate);
}

std::expected<void, GateStartError> lifecycle_gate_start(LifecycleGate& gate) {
  auto fields = gate.lock().try_lock_tolerant();
  if (!fields) return std::unexpected(GateStartError::Poisoned);
  if ((*fields)->state != GateState::NotStarted) return std::unexpected(GateStartError::AlreadyStarted);
  (*fields)->state = GateState::Running;
  return {};
}

std::expected<void, GatePoisoned> lifecycle_gate_begin_shutdown(LifecycleGate& gate) {
  auto fields = gate.lock().try_lock_tolerant();
  if (!fields) return std::unexpected(GatePoisoned{});
  (*fields)->state = GateState::Stopping;
  return {};
}

bool lifecycle_gate_is_running(LifecycleGate& gate) {
  auto fields = gate.lock().try_lock_tolerant();
  return fields && (*fields)->state == GateState::Running;
}

bool lifecycle_gate_may_exit(LifecycleGate& gate, bool deadline_passed) {
  auto fields = gate.lock().try_lock_tolerant();
  if (!fields) return true;
  if ((*fields)->forced_exit) return true;
  if ((*fields)->state == GateState::Stopping && (*fields)->active == 0) return true;
  if (deadline_passed) {
    (*fields)->forced_exit = true;
    return true;
  }
  return false;
}

bool lifecycle_gate_drained_cleanly(LifecycleGate& gate) {
  auto fields = gate.lock().try_lock_tolerant();
  if (!fields) return false;
  return (*fields)->state == GateState::Stopping && (*fields)->active == 0 && !(*fields)->forced_exit;
}

bool shutdown_drain_check(LifecycleGate& gate, std::exception_ptr join_fault) {
  if (join_fault) return false;  // the payload is dropped with the pointer
  return lifecycle_gate_drained_cleanly(gate);
}

}  // namespace rararodar
