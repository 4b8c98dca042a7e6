/*
 * Builds components that carry the running program's copies of the settings to new values and
 * back. A component's apply reads or prepares what it needs, and the change object it returns
 * holds one closure for the commit and one for the rollback. The closures share ownership of the
 * cells, flags, macro runtime or cache they write to, so they work on the same objects as the
 * readers of RuntimeSettingsState. general_settings_components puts the components in order and
 * uses the targets' own hotkey and startup components where given. load_runtime_settings_state
 * fills the same cells directly, with no change object and so no rollback.
 */
#include "app/window/runtime_components.h"

#include "store/clipboard_temp_cache.h"

namespace rararodar {

namespace {

// A component whose runtime copy is one value read from the settings: the commit stores the new value,
// the rollback the old one. A poisoned cell fails the step.
template <typename Value>
class CellComponent final : public RuntimeComponent {
 public:
  using Read = std::function<Value(const AppSettings&)>;
  using Store = std::function<bool(const Value&)>;

  // read picks the value out of a settings object and store writes it to the running copy. store
  // serves both directions, so it must accept an old value as readily as a new one.
  CellComponent(std::string name, SettingsChange group, bool watches_protected, Read read, Store store)
      : name_(std::move(name)), group_(group), watches_protected_(watches_protected), read_(std::move(read)),
        store_(std::move(store)) {}

  std::string name() const override { return name_; }
  std::vector<SettingsChange> watched_changes() const override { return {group_}; }
  bool watches_protected_fields() const override { return watches_protected_; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings& old_settings, const AppSettings& new_settings,
                                               const SettingsChangeSet&) override {
    // Both values are read here, while the two settings objects are at hand, and kept in the
    // closures together with a copy of store_. Neither closure refers to the settings or to this
    // component later. With a history limit going from 100 to 200, the commit stores 200 and the
    // rollback stores 100.
    return std::make_unique<OneShotRuntimeChange>([store = store_, value = read_(new_settings)] { return store(value); },
                                                  [store = store_, value = read_(old_settings)] { return store(value); });
  }

 private:
  std::string name_;
  SettingsChange group_;
  bool watches_protected_;
  Read read_;
  Store store_;
};

// Makes the store half of a CellComponent. The closure holds a share of the cell, which therefore
// lives at least as long as the closure.
template <typename Value>
std::function<bool(const Value&)> into(std::shared_ptr<NamedMutex<Value>> cell) {
  return [cell](const Value& value) {
    // The guard is local, so the lock ends when the closure returns. Callers that do more work
    // after a successful store, such as history_store and widget_store, do it with the cell
    // unlocked.
    auto guard = cell->try_lock_tolerant();
    if (!guard) return false;
    **guard = value;
    return true;
  };
}

// An atomic flag needs no lock, so this store has no failing case and reports true for both
// values.
std::function<bool(const bool&)> into(std::shared_ptr<std::atomic<bool>> flag) {
  return [flag](const bool& value) {
    flag->store(value);
    return true;
  };
}

// Callers name Value explicitly, because it cannot be deduced from a lambda, which is not a
// std::function. With Value given, the lambdas and functions passed for read and store convert by
// themselves.
template <typename Value>
std::shared_ptr<RuntimeComponent> cell_component(std::string name, SettingsChange group,
                                                 std::function<Value(const AppSettings&)> read,
                                                 std::function<bool(const Value&)> store, bool watches_protected = false) {
  return std::make_shared<CellComponent<Value>>(std::move(name), group, watches_protected, std::move(read),
                                                std::move(store));
}

HotkeyRuntimeState hotkeys_of(const AppSettings& s) { return {hotkey_slot_texts(s)}; }
WindowRuntimeState window_of(const AppSettings& s) { return {s.window_width, s.window_height, s.enable_compact_mode}; }
// The values are matched to the fields by position: width, height, duration, then enabled, text,
// image and files. Neighbours share a type, so a swapped pair would still compile; a new field
// needs the same place here as in the struct.
FloatingWidgetRuntimeState widget_of(const AppSettings& s) {
  return {s.floating_widget_width,          s.floating_widget_height,         s.floating_widget_display_duration_ms,
          s.enable_floating_widget,         s.show_floating_widget_for_text,  s.show_floating_widget_for_image,
          s.show_floating_widget_for_file_paths};
}
TempCacheSettings temp_cache_of(const AppSettings& s) {
  return {s.temp_directory_path, s.max_total_temp_size_bytes, s.clipboard_max_memory_size_threshold_in_bytes};
}

// Moves the cache to its new folder and limits in two steps; the cache keeps its own old location.
class TempCacheComponent final : public RuntimeComponent {
 public:
  explicit TempCacheComponent(std::shared_ptr<ClipboardTempCache> cache) : cache_(std::move(cache)) {}
  std::string name() const override { return "clipboard-temp-cache"; }
  std::vector<SettingsChange> watched_changes() const override { return {SettingsChange::TempCache}; }
  bool watches_protected_fields() const override { return false; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings&, const AppSettings& new_settings,
                                               const SettingsChangeSet&) override {
    // Preparation happens in apply, before any commit. If it fails, the null result means there is
    // no change to commit or roll back.
    auto prepared = TempCacheReconfiguration::prepare(cache_, temp_cache_of(new_settings));
    if (!prepared) return nullptr;
    // Both closures share this one reconfiguration, so a rollback runs on the very object whose
    // commit ran before it.
    auto shared = std::make_shared<TempCacheReconfiguration>(std::move(*prepared));
    return std::make_unique<OneShotRuntimeChange>([shared] { return shared->commit().has_value(); },
                                                  [shared] { return shared->roll_back().has_value(); });
  }

 private:
  std::shared_ptr<ClipboardTempCache> cache_;
};

class MacroSafetyComponent final : public RuntimeComponent {
 public:
  // identity belongs to the save this component is built for, so a component serves that save and
  // is not kept for the next one.
  MacroSafetyComponent(const LiveSettingsTargets& targets, std::optional<ConsentIdentity> identity)
      : flag_(targets.state.advanced_macro_execution), runtime_(targets.advanced_mode), identity_(identity) {}

  std::string name() const override { return "macro-safety-runtime"; }
  std::vector<SettingsChange> watched_changes() const override { return {SettingsChange::MacroSafety}; }
  bool watches_protected_fields() const override { return true; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings& old_settings, const AppSettings& new_settings,
                                               const SettingsChangeSet&) override {
    const bool was_on = old_settings.advanced_macro_process_execution_enabled;
    const bool on = new_settings.advanced_macro_process_execution_enabled;
    // The held identity is read now because the commit may replace it; the rollback closure needs
    // the one from before. Without a runtime there is none.
    const std::optional<ConsentIdentity> previous = runtime_ ? runtime_->advanced_consent_identity() : std::nullopt;
    // A save that keeps the mode and its consent (every save clears an absent consent again) leaves the
    // runtime, its grants and its runs alone.
    const bool moves = was_on != on || (on && identity_ != previous);
    // Builds the closure for one direction. Going from off to on passes the runtime along; staying
    // on with an equal identity, or staying off, passes a null runtime, and then the closure just
    // stores the flag.
    auto move_to = [flag = flag_, runtime = moves ? runtime_ : nullptr](bool to_on, std::optional<ConsentIdentity> to) {
      return [flag, runtime, to_on, to] {
        flag->store(to_on);
        // A null runtime counts as success. Switching off passes no identity, even if one was
        // handed in. A refusal returns false after the flag was written, and the move back writes
        // both the flag and the runtime again.
        return !runtime || runtime->apply_advanced_mode(to_on, to_on ? to : std::nullopt);
      };
    };
    return std::make_unique<OneShotRuntimeChange>(move_to(on, identity_), move_to(was_on, previous), true);
  }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
  std::shared_ptr<AdvancedModeRuntime> runtime_;
  std::optional<ConsentIdentity> identity_;
};

}  // namespace

std::shared_ptr<RuntimeComponent> macro_safety_component(const LiveSettingsTargets& targets,
                                                         std::optional<ConsentIdentity> identity) {
  return std::make_shared<MacroSafetyComponent>(targets, identity);
}

// Uses the same hotkeys_of, window_of and widget_of as the components, so start-up and a later
// save fill a cell from the same fields.
void load_runtime_settings_state(RuntimeSettingsState& state, const AppSettings& s) {
  **state.history_limit->try_lock_tolerant() = s.max_history_items;
  **state.theme->try_lock_tolerant() = s.theme_mode;
  **state.font->try_lock_tolerant() = s.ui_font_family;
  state.auto_paste_enabled->store(s.auto_paste_enabled);
  **state.hotkeys->try_lock_tolerant() = hotkeys_of(s);
  **state.window->try_lock_tolerant() = window_of(s);
  state.auto_start->store(s.auto_start);
  **state.floating_widget->try_lock_tolerant() = widget_of(s);
  state.advanced_macro_execution->store(s.advanced_macro_process_execution_enabled);
}

std::vector<std::shared_ptr<RuntimeComponent>> general_settings_components(
    const LiveSettingsTargets& targets, std::optional<ConsentIdentity> consent_identity) {
  const RuntimeSettingsState& state = targets.state;
  // The holder hears of a limit only after the cell took it. The rollback uses this closure too,
  // so after a move from 100 to 200 and back, both copies are given 100 again.
  auto history_store = [cell = into(state.history_limit), holder = targets.history_limit_holder](const uint64_t& limit) {
    if (!cell(limit)) return false;
    if (holder) holder(limit);
    return true;
  };
  // The follower gets no argument, so the cell must already hold the new switches when it is
  // called, and its lock must be free for the follower to read them.
  auto widget_store = [cell = into(state.floating_widget),
                       follower = targets.floating_widget_follower](const FloatingWidgetRuntimeState& widget) {
    if (!cell(widget)) return false;
    if (follower) follower();
    return true;
  };
  // A hotkey or startup component from the targets takes the place of the plain cell version, in
  // the same position. The two are never both in the list, so a supplied component has to keep any
  // running copy itself.
  std::vector<std::shared_ptr<RuntimeComponent>> components = {
      cell_component<uint64_t>("history-runtime", SettingsChange::History,
                               [](const AppSettings& s) { return s.max_history_items; }, history_store),
      cell_component<ThemeMode>("theme-runtime", SettingsChange::Theme,
                                [](const AppSettings& s) { return s.theme_mode; }, into(state.theme)),
      cell_component<std::string>("font-runtime", SettingsChange::Font,
                                  [](const AppSettings& s) { return s.ui_font_family; }, into(state.font)),
      cell_component<bool>("auto-paste-runtime", SettingsChange::AutoPaste,
                           [](const AppSettings& s) { return s.auto_paste_enabled; }, into(state.auto_paste_enabled)),
      targets.hotkey_component ? targets.hotkey_component
                             : cell_component<HotkeyRuntimeState>("hotkey-runtime", SettingsChange::Hotkeys, hotkeys_of,
                                                                  into(state.hotkeys)),
      cell_component<WindowRuntimeState>("window-runtime", SettingsChange::Window, window_of, into(state.window)),
      targets.startup_component ? targets.startup_component
                              : cell_component<bool>("startup-runtime", SettingsChange::Startup,
                                                     [](const AppSettings& s) { return s.auto_start; },
                                                     into(state.auto_start)),
      cell_component<FloatingWidgetRuntimeState>("floating-widget-runtime", SettingsChange::FloatingWidget, widget_of,
                                                 widget_store),
      macro_safety_component(targets, consent_identity),
  };
  if (targets.temp_cache) components.push_back(std::make_shared<TempCacheComponent>(targets.temp_cache));
  return components;
}

}  // namespace rararodar
