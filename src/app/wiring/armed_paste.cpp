#include "app/wiring/armed_paste.h"

#include <unistd.h>

#include <mutex>

#include "platform/desktop_factory.h"

namespace rararodar {

namespace {

// The bridge thread arms the target and the UI thread pastes: one desktop connection, one call at a time.
class SerializedPasteDesktop final : public PasteDesktop {
 public:
  explicit SerializedPasteDesktop(std::unique_ptr<PasteDesktop> inner) : inner_(std::move(inner)) {}
  std::optional<DesktopWindow> active_window() override {
    std::lock_guard lock(mutex_);
    return inner_->active_window();
  }
  std::optional<DesktopWindow> describe_window(std::uint64_t window) override {
    std::lock_guard lock(mutex_);
    return inner_->describe_window(window);
  }
  bool activate(std::uint64_t window) override {
    std::lock_guard lock(mutex_);
    return inner_->activate(window);
  }
  bool send_paste_keys() override {
    std::lock_guard lock(mutex_);
    return inner_->send_paste_keys();
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<PasteDesktop> inner_;
};

// The hotkey arms one target for every paste: the history and snippet copies take it from `slot`, and the
// transformation worker sees it in `worker_slot`, which only says whether one was armed and which window.
class ArmedPasteTarget final : public HotkeyPasteTarget {
 public:
  ArmedPasteTarget(std::shared_ptr<PasteTargetSlot> slot, std::shared_ptr<WorkerPasteSlot> worker_slot,
                   std::shared_ptr<PasteDesktop> desktop, std::shared_ptr<const Clock> clock)
      : slot_(std::move(slot)),
        worker_slot_(std::move(worker_slot)),
        desktop_(std::move(desktop)),
        clock_(std::move(clock)) {}
  void capture_for_hotkey() override {
    if (!desktop_) return;
    const bool armed = arm_paste_target(*slot_, *desktop_, *clock_, static_cast<std::int32_t>(::getpid()));
    std::optional<PasteTarget> target;
    if (armed) {
      if (auto guard = slot_->try_lock_tolerant(); guard && **guard) target = PasteTarget{(**guard)->window.window};
    }
    if (auto guard = worker_slot_->try_lock_tolerant()) **guard = target;
  }
  void clear() override {
    if (auto guard = slot_->try_lock_tolerant()) **guard = std::nullopt;
    if (auto guard = worker_slot_->try_lock_tolerant()) **guard = std::nullopt;
  }

 private:
  std::shared_ptr<PasteTargetSlot> slot_;
  std::shared_ptr<WorkerPasteSlot> worker_slot_;
  std::shared_ptr<PasteDesktop> desktop_;
  std::shared_ptr<const Clock> clock_;
};

// A transformation's result pasted into the armed target, checked as a history copy's paste is. A target
// already taken by another paste leaves nothing to do; one that expired or changed is a failed paste.
class ArmedTargetPasteExecutor final : public PasteExecutor {
 public:
  ArmedTargetPasteExecutor(std::shared_ptr<PasteTargetSlot> slot, std::shared_ptr<PasteDesktop> desktop,
                           std::shared_ptr<const Clock> clock)
      : slot_(std::move(slot)), desktop_(std::move(desktop)), clock_(std::move(clock)) {}
  bool paste(const PasteTarget&, uint32_t, const ClipboardDataKinds&) override {
    if (!desktop_) return false;
    const PasteOutcome outcome = paste_to_target(*slot_, *desktop_, *clock_);
    return outcome == PasteOutcome::Pasted || outcome == PasteOutcome::NoTarget;
  }

 private:
  std::shared_ptr<PasteTargetSlot> slot_;
  std::shared_ptr<PasteDesktop> desktop_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace

ArmedPaste open_armed_paste() {
  ArmedPaste paste;
  paste.target = std::make_shared<PasteTargetSlot>("paste target");
  if (auto desktop = open_desktop_paste()) paste.desktop = std::make_shared<SerializedPasteDesktop>(std::move(desktop));
  paste.clock = std::make_shared<MonotonicClock>();
  paste.worker_target = std::make_shared<WorkerPasteSlot>("paste target");
  paste.hotkey_target =
      std::make_shared<ArmedPasteTarget>(paste.target, paste.worker_target, paste.desktop, paste.clock);
  paste.worker_executor = std::make_shared<ArmedTargetPasteExecutor>(paste.target, paste.desktop, paste.clock);
  return paste;
}

}  // namespace rararodar
