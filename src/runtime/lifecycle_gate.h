#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <optional>

#include "common/named_mutex.h"

namespace rararodar {

enum class GateState : uint8_t { NotStarted = 0, Running = 1, Stopping = 2 };
enum class GateStartError { AlreadyStarted, Poisoned };
struct GatePoisoned {};

// Decides whether a piece of UI work may start, counts the pieces in progress and tells the exit path when
// the process may quit. Shared by every holder; each token keeps it alive.
class LifecycleGate {
 public:
  static std::shared_ptr<LifecycleGate> create();

  struct Fields {
    GateState state = GateState::NotStarted;
    uint64_t active = 0;
    bool forced_exit = false;
  };
  // The gate's own lock; its poisoning is tolerated by every operation.
  NamedMutex<Fields>& lock() { return fields_; }

 private:
  LifecycleGate() = default;
  NamedMutex<Fields> fields_{"lifecycle gate"};
};

// Proof that one operation is in progress; released exactly once, when the last step of its work ends.
class LifecycleToken {
 public:
  LifecycleToken(LifecycleToken&& other) noexcept = default;
  LifecycleToken& operator=(LifecycleToken&& other) noexcept;
  LifecycleToken(const LifecycleToken&) = delete;
  LifecycleToken& operator=(const LifecycleToken&) = delete;
  ~LifecycleToken() { release(); }

  void release();

 private:
  friend std::optional<LifecycleToken> lifecycle_gate_enter(const std::shared_ptr<LifecycleGate>& gate);
  friend std::optional<LifecycleToken> lifecycle_gate_enter_to_finish(const std::shared_ptr<LifecycleGate>& gate);
  explicit LifecycleToken(std::shared_ptr<LifecycleGate> gate) : gate_(std::move(gate)) {}
  std::shared_ptr<LifecycleGate> gate_;
};

std::optional<LifecycleToken> lifecycle_gate_enter(const std::shared_ptr<LifecycleGate>& gate);
// For work that was already asked for and must not be lost (a copy the system reported): admitted while
// running and while stopping, so the exit waits for it within its deadline; refused before the start and
// once the exit was forced.
std::optional<LifecycleToken> lifecycle_gate_enter_to_finish(const std::shared_ptr<LifecycleGate>& gate);
[[nodiscard]] std::expected<void, GateStartError> lifecycle_gate_start(LifecycleGate& gate);
[[nodiscard]] std::expected<void, GatePoisoned> lifecycle_gate_begin_shutdown(LifecycleGate& gate);
// False once the shutdown began (and for a poisoned gate): work finished then starts nothing new.
bool lifecycle_gate_is_running(LifecycleGate& gate);
bool lifecycle_gate_may_exit(LifecycleGate& gate, bool deadline_passed);
bool lifecycle_gate_drained_cleanly(LifecycleGate& gate);
// After a worker thread was joined: a fault reported by the join makes the drain unclean.
bool shutdown_drain_check(LifecycleGate& gate, std::exception_ptr join_fault);

}  // namespace rararodar
