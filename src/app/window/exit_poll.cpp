#include "app/window/exit_poll.h"

#include <QCoreApplication>
#include <QTimer>

namespace rararodar {

void quit_event_loop_when_idle(std::shared_ptr<LifecycleGate> gate, std::chrono::steady_clock::time_point deadline) {
  QCoreApplication* application = QCoreApplication::instance();
  const bool passed = std::chrono::steady_clock::now() >= deadline;
  if (lifecycle_gate_may_exit(*gate, passed)) {
    if (application != nullptr) QCoreApplication::quit();
    return;
  }
  if (application == nullptr) return;
  QTimer::singleShot(kExitPollInterval, application,
                     [gate = std::move(gate), deadline]() mutable { quit_event_loop_when_idle(std::move(gate), deadline); });
}

void request_exit(const std::shared_ptr<LifecycleGate>& gate) {
  (void)lifecycle_gate_begin_shutdown(*gate);
  quit_event_loop_when_idle(gate, std::chrono::steady_clock::now() + kExitDrainDeadline);
}

}  // namespace rararodar
