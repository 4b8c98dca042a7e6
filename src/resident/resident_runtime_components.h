#pragma once

// The settings transaction's hold on the hotkeys and the auto-start entry: each save prepares the change,
// then commits it after the settings file is written, or puts the old state back.

#include "resident/autostart_entry.h"
#include "resident/resident_control.h"
#include "settings/settings_transaction.h"

#include <memory>
#include <optional>
#include <string>

namespace rararodar {

// "hotkey-runtime": grabs the new combinations at apply, lets the old ones go at commit. A rollback after the
// commit changes the hotkeys back to the old settings.
class HotkeyRuntimeComponent final : public RuntimeComponent {
 public:
  explicit HotkeyRuntimeComponent(std::shared_ptr<ResidentControl> control) : control_(std::move(control)) {}
  std::string name() const override { return "hotkey-runtime"; }
  std::vector<SettingsChange> watched_changes() const override { return {SettingsChange::Hotkeys}; }
  bool watches_protected_fields() const override { return false; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings& old_settings, const AppSettings& new_settings,
                                               const SettingsChangeSet& changes) override;
  // A refused grab names its slot.
  [[nodiscard]] std::expected<std::unique_ptr<PreparedRuntimeChange>, RuntimeRefusal> prepare(
      const AppSettings& old_settings, const AppSettings& new_settings, const SettingsChangeSet& changes) override;

 private:
  std::shared_ptr<ResidentControl> control_;
};

// "startup-runtime": writes or deletes the auto-start entry at commit; a rollback writes back what was there.
class StartupRuntimeComponent final : public RuntimeComponent {
 public:
  // `command` is nothing when this program has no command to start with (then AutoStart cannot be switched on).
  StartupRuntimeComponent(std::shared_ptr<AutoStartPort> port, std::optional<std::string> command)
      : port_(std::move(port)), command_(std::move(command)) {}
  std::string name() const override { return "startup-runtime"; }
  std::vector<SettingsChange> watched_changes() const override { return {SettingsChange::Startup}; }
  bool watches_protected_fields() const override { return false; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings& old_settings, const AppSettings& new_settings,
                                               const SettingsChangeSet& changes) override;

 private:
  std::shared_ptr<AutoStartPort> port_;
  std::optional<std::string> command_;
};

}  // namespace rararodar
