#pragma once

// The live settings of a program made by hand: the shared state and whichever of the other targets a test
// gives; never an auto-start entry or a temporary cache.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/window/runtime_components.h"

namespace rararodar::test {

// The macro runtime's advanced mode as the saves move it: each move is recorded, and the identity it
// holds is the last one applied. `refuses` makes the next moves fail.
class RecordedAdvancedMode final : public AdvancedModeRuntime {
 public:
  bool apply_advanced_mode(bool on, std::optional<ConsentIdentity> identity) override {
    if (refuses) return false;
    applied.emplace_back(on, identity);
    held = identity;
    return true;
  }
  std::optional<ConsentIdentity> advanced_consent_identity() const override { return held; }

  std::vector<std::pair<bool, std::optional<ConsentIdentity>>> applied;
  std::optional<ConsentIdentity> held;
  bool refuses = false;
};

struct LiveSettingsParts {
  RuntimeSettingsState state;
  HistoryLimitHolder history_limit_holder;
  FloatingWidgetFollower floating_widget_follower;
  std::shared_ptr<AdvancedModeRuntime> advanced_mode;
  AutoStartRepair repair_autostart;
  WindowPlacer place_main_window;
  std::shared_ptr<RuntimeComponent> hotkey_component;  // none: the save only keeps the hotkey texts
};

inline std::shared_ptr<const LiveSettingsTargets> live_settings(LiveSettingsParts parts = {}) {
  return std::make_shared<const LiveSettingsTargets>(
      std::move(parts.state), std::move(parts.history_limit_holder), std::move(parts.floating_widget_follower),
      std::move(parts.advanced_mode), std::move(parts.hotkey_component), nullptr, std::move(parts.repair_autostart),
      nullptr,
      std::move(parts.place_main_window));
}

}  // namespace rararodar::test
