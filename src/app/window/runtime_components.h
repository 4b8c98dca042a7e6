#pragma once

// The running program's copies of the settings that a save re-applies, and the components that move
// them between the old and the new values together with the settings file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/named_mutex.h"
#include "settings/app_settings.h"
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
  std::string main, history, snippets, command_palette;
  friend bool operator==(const HotkeyRuntimeState&, const HotkeyRuntimeState&) = default;
};

// Shared by the components, the handlers and (later) the resident host that reads the hotkeys and the
// auto-start flag from here.
struct RuntimeSettingsState {
  std::shared_ptr<NamedMutex<uint64_t>> history_limit = std::make_shared<NamedMutex<uint64_t>>("history limit");
  // The history store's own copy of the limit, when a history is open.
  std::function<void(uint64_t)> history_limit_holder;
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
  // Told after each change of the state above: the capture's own copy of the card's switches follows.
  std::function<void()> floating_widget_follower;
  std::shared_ptr<std::atomic<bool>> advanced_macro_execution = std::make_shared<std::atomic<bool>>(false);
  // The macro runtime's side of "macro-safety-runtime": advanced macros on under the identity of the
  // stored consent, or off (no identity); false when the runtime refused. And the identity it holds now,
  // which a rollback puts back. None: only the flag above follows the settings.
  std::function<bool(bool on, std::optional<ConsentIdentity> identity)> apply_advanced_mode;
  std::function<std::optional<ConsentIdentity>()> advanced_consent_identity;
  // The running program's own "hotkey-runtime" and "startup-runtime" (the grabs and the auto-start entry);
  // without them the two steps only keep the values.
  std::shared_ptr<RuntimeComponent> hotkey_component;
  std::shared_ptr<RuntimeComponent> startup_component;
  // After a save, with the saved AutoStart: points an auto-start entry whose program is gone at this one.
  std::function<void(bool auto_start)> repair_autostart;
};

// The state as the settings give it, written without a transaction (start-up).
void load_runtime_settings_state(RuntimeSettingsState& state, const AppSettings& settings);

// "macro-safety-runtime": the advanced switch of the new settings reaches the macro runtime with
// `identity`, the identity of the consent the save stores (none when it clears it); the rollback puts
// back the old switch with the identity the runtime held before.
std::shared_ptr<RuntimeComponent> macro_safety_component(const RuntimeSettingsState& state,
                                                         std::optional<ConsentIdentity> identity);

// The components of the general settings save, in their order: "history-runtime", "theme-runtime",
// "font-runtime", "auto-paste-runtime", "hotkey-runtime", "window-runtime", "startup-runtime",
// "floating-widget-runtime", "macro-safety-runtime" (with the consent identity the save stores), then
// "clipboard-temp-cache" when a cache is given.
std::vector<std::shared_ptr<RuntimeComponent>> general_settings_components(
    const RuntimeSettingsState& state, std::shared_ptr<ClipboardTempCache> temp_cache,
    std::optional<ConsentIdentity> consent_identity);

}  // namespace rararodar
