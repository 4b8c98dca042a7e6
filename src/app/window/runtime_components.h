#pragma once

// The running program's copies of the settings that a save re-applies, and the components that move
// them between the old and the new values together with the settings file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/named_mutex.h"
#include "settings/app_settings.h"
#include "settings/hotkey_slots.h"
#include "settings/protected_settings.h"
#include "settings/settings_transaction.h"

namespace rararodar {

class ClipboardTempCache;

struct WindowRuntimeState {
  uint64_t width = 0, height = 0;
  bool compact_mode = false;
  friend bool operator==(const WindowRuntimeState&, const WindowRuntimeState&) = default;
};

struct FloatingWidgetRuntimeState {
  uint64_t width = 0, height = 0, duration_ms = 0;
  bool enabled = false, for_text = false, for_image = false, for_files = false;
  friend bool operator==(const FloatingWidgetRuntimeState&, const FloatingWidgetRuntimeState&) = default;
};

struct HotkeyRuntimeState {
  PerHotkeySlot<std::string> texts;
  friend bool operator==(const HotkeyRuntimeState&, const HotkeyRuntimeState&) = default;
};

// The running program's copies of the settings, made first and shared by the pages, the resident part and
// the handlers that read them; a save moves them through its components.
struct RuntimeSettingsState {
  std::shared_ptr<NamedMutex<uint64_t>> history_limit = std::make_shared<NamedMutex<uint64_t>>("history limit");
  std::shared_ptr<NamedMutex<ThemeMode>> theme = std::make_shared<NamedMutex<ThemeMode>>("theme state");
  std::shared_ptr<NamedMutex<std::string>> font = std::make_shared<NamedMutex<std::string>>("font state");
  std::shared_ptr<std::atomic<bool>> auto_paste_enabled = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<NamedMutex<HotkeyRuntimeState>> hotkeys =
      std::make_shared<NamedMutex<HotkeyRuntimeState>>("hotkey state");
  std::shared_ptr<NamedMutex<WindowRuntimeState>> window =
      std::make_shared<NamedMutex<WindowRuntimeState>>("window state");
  std::shared_ptr<std::atomic<bool>> auto_start = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<NamedMutex<FloatingWidgetRuntimeState>> floating_widget =
      std::make_shared<NamedMutex<FloatingWidgetRuntimeState>>("floating widget state");
  std::shared_ptr<std::atomic<bool>> advanced_macro_execution = std::make_shared<std::atomic<bool>>(false);
};

// The macro runtime's side of "macro-safety-runtime": advanced macros on under the identity of the stored
// consent, or off (no identity), and the identity it holds now, which a rollback puts back.
class AdvancedModeRuntime {
 public:
  virtual ~AdvancedModeRuntime() = default;
  // False when the runtime refused.
  virtual bool apply_advanced_mode(bool on, std::optional<ConsentIdentity> identity) = 0;
  virtual std::optional<ConsentIdentity> advanced_consent_identity() const = 0;
};

using HistoryLimitHolder = std::function<void(uint64_t limit)>;
using FloatingWidgetFollower = std::function<void()>;
using AutoStartRepair = std::function<void(bool auto_start)>;
using WindowPlacer = std::function<void(double width, double height)>;

// Every live component a saved setting reaches, each a parameter of the one constructor: start-up makes it
// once every component is there, and one left out does not compile.
struct LiveSettingsTargets {
  LiveSettingsTargets(RuntimeSettingsState state, HistoryLimitHolder history_limit_holder,
                      FloatingWidgetFollower floating_widget_follower,
                      std::shared_ptr<AdvancedModeRuntime> advanced_mode,
                      std::shared_ptr<RuntimeComponent> hotkey_component,
                      std::shared_ptr<RuntimeComponent> startup_component, AutoStartRepair repair_autostart,
                      std::shared_ptr<ClipboardTempCache> temp_cache, WindowPlacer place_main_window)
      : state(std::move(state)),
        history_limit_holder(std::move(history_limit_holder)),
        floating_widget_follower(std::move(floating_widget_follower)),
        advanced_mode(std::move(advanced_mode)),
        hotkey_component(std::move(hotkey_component)),
        startup_component(std::move(startup_component)),
        repair_autostart(std::move(repair_autostart)),
        temp_cache(std::move(temp_cache)),
        place_main_window(std::move(place_main_window)) {}

  RuntimeSettingsState state;
  HistoryLimitHolder history_limit_holder;  // the history store's own copy of the limit, when one is open
  // Told after each change of the card's switches: the capture's own copy of them follows.
  FloatingWidgetFollower floating_widget_follower;
  std::shared_ptr<AdvancedModeRuntime> advanced_mode;  // none: only the state's flag follows the settings
  // The running program's own "hotkey-runtime" and "startup-runtime" (the grabs and the auto-start entry);
  // none: the two steps only keep the values.
  std::shared_ptr<RuntimeComponent> hotkey_component;
  std::shared_ptr<RuntimeComponent> startup_component;
  // After a save, with the saved AutoStart: points an auto-start entry whose program is gone at this one.
  AutoStartRepair repair_autostart;
  std::shared_ptr<ClipboardTempCache> temp_cache;  // none: the cache takes no new limit
  WindowPlacer place_main_window;                  // the window placed again after a change of its size
};

// The state as the settings give it, written without a transaction (start-up).
void load_runtime_settings_state(RuntimeSettingsState& state, const AppSettings& settings);

// "macro-safety-runtime": the advanced switch of the new settings reaches the macro runtime with
// `identity`, the identity of the consent the save stores (none when it clears it); the rollback puts
// back the old switch with the identity the runtime held before.
std::shared_ptr<RuntimeComponent> macro_safety_component(const LiveSettingsTargets& targets,
                                                         std::optional<ConsentIdentity> identity);

// The components of the general settings save, in their order: "history-runtime", "theme-runtime",
// "font-runtime", "auto-paste-runtime", "hotkey-runtime", "window-runtime", "startup-runtime",
// "floating-widget-runtime", "macro-safety-runtime" (with the consent identity the save stores), then
// "clipboard-temp-cache" when the targets hold a cache.
std::vector<std::shared_ptr<RuntimeComponent>> general_settings_components(
    const LiveSettingsTargets& targets, std::optional<ConsentIdentity> consent_identity);

}  // namespace rararodar
