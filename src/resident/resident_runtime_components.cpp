/*
 * Prepares changes of the hotkeys and the auto-start entry as objects that the caller later
 * commits or rolls back. The hotkeys are already grabbed in prepare, so a refused combination
 * shows before any commit; the auto-start entry is only read in apply and first written at commit.
 * Each prepared change carries the old state that its rollback needs.
 */
#include "resident/resident_runtime_components.h"

namespace rararodar {

namespace {

class PreparedHotkeyChange final : public PreparedRuntimeChange {
 public:
  PreparedHotkeyChange(std::shared_ptr<ResidentControl> control, PendingHotkeyChange pending, HotkeyConfig old_config)
      : control_(std::move(control)), pending_(std::move(pending)), old_config_(old_config) {}

  bool commit() override {
    if (committed_ || rolled_back_) return false;
    // A failed commit leaves committed_ false, so a later rollback aborts the pending change
    // instead of changing back.
    committed_ = pending_.commit().has_value();
    return committed_;
  }

  bool rollback() override {
    if (rolled_back_) return true;
    // Set before the attempt, so the undo runs at most once and commit is refused from here on.
    rolled_back_ = true;
    if (!committed_) return pending_.abort().has_value();
    // The new combinations are in force: change back to the old ones the same two-step way.
    auto back = PendingHotkeyChange::begin(*control_, old_config_);
    return back && back->commit().has_value();
  }

 private:
  std::shared_ptr<ResidentControl> control_;
  PendingHotkeyChange pending_;
  HotkeyConfig old_config_;
  bool committed_ = false;
  bool rolled_back_ = false;
};

}  // namespace

std::unique_ptr<PreparedRuntimeChange> HotkeyRuntimeComponent::apply(const AppSettings& old_settings,
                                                                     const AppSettings& new_settings,
                                                                     const SettingsChangeSet& changes) {
  auto prepared = prepare(old_settings, new_settings, changes);
  // The reason for a refusal ends here: the caller of apply sees only null, while prepare hands it
  // on.
  return prepared ? std::move(*prepared) : nullptr;
}

std::expected<std::unique_ptr<PreparedRuntimeChange>, RuntimeRefusal> HotkeyRuntimeComponent::prepare(
    const AppSettings& old_settings, const AppSettings& new_settings, const SettingsChangeSet&) {
  const HotkeyConfig config = parse_hotkey_config(new_settings);
  if (!hotkey_config_is_valid(config)) return std::unexpected(RuntimeRefusal{});
  auto pending = PendingHotkeyChange::begin(*control_, config);
  if (!pending) {
    const HotkeyGrabFailure& failure = pending.error();
    // A failure tied to no slot becomes a plain refusal, as there is no combination to name.
    if (!failure.slot) return std::unexpected(RuntimeRefusal{});
    return std::unexpected(RuntimeRefusal{
        RuntimeRefusal::HotkeyGrab{*failure.slot, failure.reason == ResidentError::HotkeyAlreadyRegistered}});
  }
  return std::make_unique<PreparedHotkeyChange>(control_, std::move(*pending), parse_hotkey_config(old_settings));
}

std::unique_ptr<PreparedRuntimeChange> StartupRuntimeComponent::apply(const AppSettings&, const AppSettings& new_settings,
                                                                      const SettingsChangeSet&) {
  auto current = port_->read_autostart();
  // Without the present entry a rollback would have nothing to write back, so the change is
  // refused.
  if (!current) return nullptr;
  if (new_settings.auto_start && !command_) return nullptr;
  // With auto_start off this is nothing, which makes the commit delete the entry.
  std::optional<std::string> wanted = new_settings.auto_start ? command_ : std::nullopt;
  // The lambdas hold their own share of the port instead of `this`, so the change may outlive the
  // component.
  auto port = port_;
  return std::make_unique<OneShotRuntimeChange>(
      [port, wanted] { return port->write_autostart(wanted).has_value(); },
      [port, previous = *current] { return port->write_autostart(previous).has_value(); });
}

}  // namespace rararodar
