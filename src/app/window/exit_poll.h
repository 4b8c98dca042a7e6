#pragma once

// Ends the event loop once the gate has drained, or at the deadline with the exit marked as forced.

#include <chrono>
#include <memory>

#include "runtime/lifecycle_gate.h"

namespace rararodar {

inline constexpr std::chrono::seconds kExitDrainDeadline{30};
inline constexpr std::chrono::milliseconds kExitPollInterval{20};

// On the UI thread. Quits at once when nothing is active; otherwise checks again every 20 ms. Without an
// application object it drops the gate and stops polling.
void quit_event_loop_when_idle(std::shared_ptr<LifecycleGate> gate, std::chrono::steady_clock::time_point deadline);

// Moves the gate to stopping and starts the poll with the 30-second deadline.
void request_exit(const std::shared_ptr<LifecycleGate>& gate);

}  // namespace rararodar
