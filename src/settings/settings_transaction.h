#pragma once

#include "platform/secret_sealing.h"
#include "settings/app_settings.h"
#include "settings/hotkey_slots.h"
#include "settings/protected_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_file_access.h"
#include "settings/settings_save.h"

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rararodar {

// A changed group set, ordered by code, each code once.
using SettingsChangeSet = std::vector<SettingsChange>;

// A change a component prepared: committed once after the settings file was written and verified, or
// rolled back (which also undoes a commit).
class PreparedRuntimeChange {
 public:
  virtual ~PreparedRuntimeChange() = default;
  // Makes the new state effective; a second call fails.
  virtual bool commit() = 0;
  // Puts the state back as before `apply`; acts once, a second call succeeds without effect.
  virtual bool rollback() = 0;
};

// Why a component could not prepare its change, when it can say more than that it could not.
struct RuntimeRefusal {
  // The hotkey slot whose new combination could not be taken, and whether something else holds it.
  struct HotkeyGrab {
    HotkeySlot slot;
    bool held_elsewhere = false;
    friend bool operator==(const HotkeyGrab&, const HotkeyGrab&) = default;
  };
  std::optional<HotkeyGrab> hotkey;
  friend bool operator==(const RuntimeRefusal&, const RuntimeRefusal&) = default;
};

// A part of the running program that follows some settings groups.
class RuntimeComponent {
 public:
  virtual ~RuntimeComponent() = default;
  virtual std::string name() const = 0;
  virtual std::vector<SettingsChange> watched_changes() const = 0;
  // True makes the component take part whenever a protected field is set or cleared.
  virtual bool watches_protected_fields() const = 0;
  // Nothing when the change cannot be prepared.
  virtual std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings& old_settings,
                                                       const AppSettings& new_settings,
                                                       const SettingsChangeSet& changes) = 0;
  // `apply` with the reason of a refusal; a component that knows why it refuses says it here.
  [[nodiscard]] virtual std::expected<std::unique_ptr<PreparedRuntimeChange>, RuntimeRefusal> prepare(
      const AppSettings& old_settings, const AppSettings& new_settings, const SettingsChangeSet& changes) {
    auto change = apply(old_settings, new_settings, changes);
    if (!change) return std::unexpected(RuntimeRefusal{});
    return change;
  }
};

// A prepared change made of two one-shot actions captured at `apply`: the commit action holds the new
// values, the rollback action the old ones. With `rollback_only_after_commit` (components that change
// nothing before their commit) a rollback before any commit does nothing.
class OneShotRuntimeChange final : public PreparedRuntimeChange {
 public:
  OneShotRuntimeChange(std::function<bool()> commit_action, std::function<bool()> rollback_action,
                       bool rollback_only_after_commit = false)
      : commit_action_(std::move(commit_action)), rollback_action_(std::move(rollback_action)),
        rollback_only_after_commit_(rollback_only_after_commit) {}

  bool commit() override {
    if (committed_ || rolled_back_) return false;
    committed_ = true;
    return commit_action_();
  }
  bool rollback() override {
    if (rolled_back_) return true;
    rolled_back_ = true;
    if (rollback_only_after_commit_ && !committed_) return true;
    return rollback_action_();
  }

 private:
  std::function<bool()> commit_action_;
  std::function<bool()> rollback_action_;
  bool rollback_only_after_commit_;
  bool committed_ = false;
  bool rolled_back_ = false;
};

// The groups whose keys differ between the two records, ordered by code.
SettingsChangeSet settings_changes(const AppSettings& current, const AppSettings& updated);

struct SettingsTransactionOutcome {
  uint32_t committed_changes = 0;
  bool file_written = false;
  bool protected_fields_changed = false;
};

struct SettingsTransactionError {
  // 1 unreadable record, 3 a component could not prepare, 4 malformed component list or uncovered change,
  // 5 a protected field failed, 6 write or verification failed, 7 a commit failed, 8 one of those and a
  // rollback or the restore of the previous file failed too.
  uint8_t kind = 0;
  bool rollback_incomplete = false;
  bool restore_failed = false;
  RuntimeRefusal refusal;  // kind 3: why the component refused
};

// The five updates in the order of kProtectedFieldOrder.
using SecretSettingUpdates = std::array<SecretSettingUpdate, 5>;

// Applies new settings to the running program and the settings file together or not at all: every
// concerned component prepares, the file is written and its protected fields verified, then the prepared
// changes are committed in order. Any failure rolls them back in reverse order and, once the file was
// written, puts the previous file back. The caller holds the settings store lock.
[[nodiscard]] std::expected<SettingsTransactionOutcome, SettingsTransactionError> save_settings_with_secrets(
    SettingsStore& store, const AppSettings& updated, const SecretSettingUpdates& secrets,
    const SecretProtector& sealer, std::span<const std::shared_ptr<RuntimeComponent>> components,
    SettingsFileAccess& files = real_settings_file_access());

// Why a save could not be undone, in the order the conditions are checked.
enum class SettingsRestoreFailure : uint8_t {
  LaterSave,         // the store saved again since
  FileUnreadable,    // the settings file cannot be read
  FileChanged,       // the file is not what the save wrote
  WriteFailed,       // writing the previous bytes failed
  VerifyFailed,      // the file read again is not the previous bytes, or they do not load
};

// Puts the previous file back when nobody changed it since the save; the store then describes it again.
[[nodiscard]] std::expected<void, SettingsRestoreFailure> restore_settings_snapshot(
    SettingsStore& store, const SettingsSaveOutcome& outcome, SettingsFileAccess& files = real_settings_file_access());

}  // namespace rararodar
