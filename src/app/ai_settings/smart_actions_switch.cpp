/*
 * Keeps the Smart Actions switch, the recorded consent and the shared preference flags in step.
 * Turning the switch on only captures a pending target and asks; commit_smart_actions_consent
 * records the answer with the switch still off, and ai_preference_changed later saves it as on if
 * the consent matches. Turning it off cancels the run, withdraws the consent and saves that in one
 * go. Page handlers enter the lifecycle gate and check the thread first, and the settings store is
 * used under its lock.
 */
#include "app/ai_settings/smart_actions_switch.h"

#include <array>

#include "app/ai_settings/ai_settings_context.h"
#include "settings/settings_reader.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"

namespace rararodar {

namespace {

bool on_ui_thread(const AiSettingsParts& parts) { return std::this_thread::get_id() == parts.ui_thread; }

// Lets a settings save update the live flags that running code reads, without that code having to
// read the settings again.
class AiPreferenceRuntime final : public RuntimeComponent {
 public:
  explicit AiPreferenceRuntime(AiPreferenceFlags flags) : flags_(std::move(flags)) {}
  std::string name() const override { return "ai-preference-runtime"; }
  std::vector<SettingsChange> watched_changes() const override { return {SettingsChange::Ai}; }
  bool watches_protected_fields() const override { return false; }
  std::unique_ptr<PreparedRuntimeChange> apply(const AppSettings& old_settings, const AppSettings& new_settings,
                                               const SettingsChangeSet&) override {
    // Captures a copy of the flags, whose pointers lead to the shared values, so the closures do
    // not depend on this component staying alive.
    auto write = [flags = flags_](bool smart_actions, bool auto_select) {
      return [flags, smart_actions, auto_select] {
        flags.smart_actions_enabled->store(smart_actions);
        flags.auto_select_top->store(auto_select);
        return true;
      };
    };
    // The first closure stores the new values and the second puts the old ones back. If the save
    // turns the switch from off to on, they write true and false respectively.
    return std::make_unique<OneShotRuntimeChange>(
        write(new_settings.smart_actions_enabled, new_settings.auto_select_top_recommendation),
        write(old_settings.smart_actions_enabled, old_settings.auto_select_top_recommendation), true);
  }

 private:
  AiPreferenceFlags flags_;
};

// Spells out the exact provider, backend, model and endpoint that the consent will cover, for the
// question shown to the user.
std::string binding_line(const ConsentTarget& target, std::string_view purpose) {
  const ProviderIdentity& id = target.identity;
  return "\nProvider: " + id.provider_id + " | Backend: " + id.backend_name + " | Model: " + id.model_id +
         " | Endpoint: " + id.endpoint_text + " | Purpose: " + std::string(purpose);
}

void show_status(const AiSettingsWindowServices& window, std::string_view text) {
  if (window.show_settings_status) window.show_settings_status(text);
}

// Enables nothing by itself: it drops an earlier unanswered question, captures the service's
// present target as pending and asks about it.
void switch_on(AiSettingsPage& w, const AiSettingsWindowServices& window, const AiSettingsParts& parts) {
  const auto& ai = parts.ai;
  if (ai && ai->consent_slot) ai->consent_slot->clear_pending_consent();
  w.set_smart_actions_consent_checked(false);
  std::optional<ConsentTarget> target;
  if (ai && ai->service && ai->consent_slot) {
    auto captured = ai->consent_slot->capture_pending_consent(*ai->service, kSmartActionsPurpose);
    if (captured) target = *captured;
  }
  // No service, no slot or a failed capture all end here, because without a target there is
  // nothing to consent to.
  if (!target) {
    show_status(window, kSaveAiSettingsFirstText);
    return;
  }
  if (window.ask_smart_actions_consent) {
    window.ask_smart_actions_consent({std::string(kSmartActionsPurpose), binding_line(*target, kSmartActionsPurpose),
                                      std::string(kSmartActionsConsentPayloadText)});
  }
}

// Stops the run before withdrawing the consent. The page ends up showing everything off even if
// the withdrawal or the save fails; only the status text tells the difference.
void switch_off(AiSettingsPage& w, const AiSettingsWindowServices& window, const AiSettingsParts& parts) {
  const auto& ai = parts.ai;
  // Leaves a mark as well as cancelling: ai_preference_changed refuses to switch on until a new
  // consent clears it.
  if (ai) ai->recommendation->cancel_marking_cancelled();
  if (window.end_smart_actions_run) window.end_smart_actions_run("");
  if (ai && ai->consent_slot) ai->consent_slot->clear_pending_consent();
  // Starts as failed, so missing settings or a store whose lock is taken are reported as not
  // saved.
  bool failed = true;
  if (parts.settings) {
    if (auto store = parts.settings->try_lock_tolerant()) {
      const SettingsDocument snapshot = (*store)->document;
      const bool withdrawn = ai && ai->service && ai->service->set_consent(kSmartActionsPurpose, false).has_value();
      // The save is a statement of its own, so it is tried even if the service did not withdraw.
      // The negation is needed because save_smart_actions_consent returns true on failure.
      const bool saved = !save_smart_actions_consent(**store, snapshot, {SmartActionsConsentChange::Kind::Revoke});
      failed = !withdrawn || !saved;
    }
  }
  w.set_saved_smart_actions_consent(false);
  w.set_smart_actions_consent_checked(false);
  w.set_saved_smart_actions_enabled(false);
  w.set_smart_actions_enabled(false);
  show_status(window, failed ? kSmartActionsRevokeNotSavedText : "保存済み");
}

}  // namespace

// Returns true when the save FAILED, the opposite of commit_smart_actions_consent. Restore writes
// the previous document as it is; the other kinds rewrite the snapshot's settings.
bool save_smart_actions_consent(SettingsStore& store, const SettingsDocument& snapshot,
                                const SmartActionsConsentChange& change) {
  SettingsDocument next;
  if (change.kind == SmartActionsConsentChange::Kind::Restore) {
    next = change.previous;
  } else {
    auto settings = parse_and_validate_settings(snapshot);
    if (!settings) return true;
    const bool grant = change.kind == SmartActionsConsentChange::Kind::Grant;
    // Both kinds store the switch as off. A grant for binding B saves off, consent true and
    // identity B; a revoke saves off, false and an empty identity.
    settings->smart_actions_enabled = false;
    settings->smart_actions_data_transmission_consent = grant;
    settings->smart_actions_consent_identity = grant ? change.binding : "";
    auto written = write_settings_json(snapshot, *settings);
    if (!written) return true;
    next = std::move(*written);
  }
  return !save_settings_document(store, next).has_value();
}

// Returns true once the service and the stored record both hold the consent. Leaving early for
// want of settings, lock or target also drops the pending question, so an old answer cannot be
// used later.
bool commit_smart_actions_consent(AiSettingsContext& ai_settings, NamedMutex<SettingsStore>* settings) {
  AiSettingsContext* ai = &ai_settings;
  if (!ai->service || !ai->consent_slot) return false;
  if (!settings) {
    ai->consent_slot->clear_pending_consent();
    return false;
  }
  auto store = settings->try_lock_tolerant();
  if (!store) {
    ai->consent_slot->clear_pending_consent();
    return false;
  }
  // Read before the grant, as its binding is what gets stored and what smart_actions_allowed later
  // compares.
  auto target = ai->service->consent_target(kSmartActionsPurpose);
  if (!target) {
    ai->consent_slot->clear_pending_consent();
    return false;
  }
  // Only the target the question showed is recorded; a settings change since then records nothing.
  if (!ai->consent_slot->grant_pending_consent(*ai->service, kSmartActionsPurpose)) return false;
  const SettingsDocument snapshot = (*store)->document;
  // True means the save failed: the service's consent is withdrawn and the in-memory document put
  // back, so neither holds a consent that was not stored.
  if (save_smart_actions_consent(**store, snapshot, {SmartActionsConsentChange::Kind::Grant, target->binding, {}})) {
    (void)ai->service->set_consent(kSmartActionsPurpose, false);
    (*store)->document = snapshot;
    return false;
  }
  // Removes the mark left by switch_off; only now can ai_preference_changed accept the switch as
  // on.
  ai->recommendation->clear_cancelled();
  return true;
}

// Needs three things: the switch on, a stored identity equal to the service's present binding, and
// consent in the service. A target that has changed since the grant gives false, as does a status
// that cannot be read.
bool smart_actions_allowed(AiService* service, const AppSettings& settings) {
  if (!settings.smart_actions_enabled || service == nullptr) return false;
  auto target = service->consent_target(kSmartActionsPurpose);
  if (!target || target->binding != settings.smart_actions_consent_identity) return false;
  return service->consent_status(kSmartActionsPurpose).value_or(false);
}

std::shared_ptr<RuntimeComponent> ai_preference_component(AiPreferenceFlags flags) {
  return std::make_shared<AiPreferenceRuntime>(std::move(flags));
}

void smart_actions_enabled_changed(AiSettingsPage page, const AiSettingsWindowServices& window,
                                   const AiSettingsParts& parts, bool enabled) {
  // The token lives until the handler returns, so the gate stays entered for the whole change.
  auto token = lifecycle_gate_enter(parts.gate);
  if (!token || !on_ui_thread(parts) || !page.alive()) return;
  if (enabled) {
    switch_on(page, window, parts);
  } else {
    switch_off(page, window, parts);
  }
}

void ai_preference_changed(AiSettingsPage page, const AiSettingsWindowServices& window, const AiSettingsParts& parts,
                           bool smart_actions_enabled, bool auto_select_top) {
  auto token = lifecycle_gate_enter(parts.gate);
  if (!token || !on_ui_thread(parts) || !page.alive()) return;
  const auto& ai = parts.ai;
  // Run at once; every refusal returns false to the one revert path below. The store's lock ends
  // with the lambda, so the page and the callbacks are reached without it.
  auto saved = [&] {
    if (!parts.settings || !parts.sealer || !ai) return false;
    auto store = parts.settings->try_lock_tolerant();
    if (!store) return false;
    auto current = parse_and_validate_settings((*store)->document);
    if (!current) return false;
    // Starts from the stored settings, so only the two preferences differ in what is saved.
    AppSettings updated = *current;
    updated.smart_actions_enabled = smart_actions_enabled;
    updated.auto_select_top_recommendation = auto_select_top;
    // Judged on the record as it would be saved: the stored one always has the switch off after a grant.
    if (smart_actions_enabled &&
        (!ai->recommendation->not_cancelled() || !smart_actions_allowed(ai->service.get(), updated))) {
      return false;
    }
    // The five secrets are marked as kept, so changing a preference does not alter a stored key.
    const SecretSettingUpdates secrets = {SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                          SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                          SecretSettingUpdate::keep()};
    // Passed to the save so that the shared flags follow the values it writes.
    const std::array<std::shared_ptr<RuntimeComponent>, 1> components = {ai_preference_component(ai->preferences)};
    return save_settings_with_secrets(**store, updated, secrets, *parts.sealer, components).has_value();
  }();
  if (!saved) {
    // Puts both controls back to the last saved values, since neither change was stored.
    page.set_smart_actions_enabled(page.get_saved_smart_actions_enabled());
    page.set_auto_select_top_recommendation(page.get_saved_auto_select_top_recommendation());
    show_status(window, kSmartActionsNotSavedText);
    return;
  }
  // Reached only after a successful save, so a refused change does not stop a running
  // recommendation.
  if (!smart_actions_enabled) {
    ai->recommendation->cancel_current_recommendation();
    if (window.end_smart_actions_run) window.end_smart_actions_run(kSmartActionsDisabledText);
  }
  // These become the values that a later failed change falls back to.
  page.set_saved_smart_actions_enabled(smart_actions_enabled);
  page.set_saved_auto_select_top_recommendation(auto_select_top);
  show_status(window, "保存済み");
}

// The handler holds its own copies of the page, the services and the parts, so it does not rely on
// the arguments given here.
void install_smart_actions_enabled_handler(MainWindow& window, const AiSettingsParts& parts) {
  window.ai_settings_page().on_smart_actions_enabled_changed([page = window.ai_settings_page(),
                                                              services = ai_settings_window_services(window),
                                                              parts](bool enabled) {
    smart_actions_enabled_changed(page, services, parts, enabled);
  });
}

void install_ai_preference_handler(MainWindow& window, const AiSettingsParts& parts) {
  window.ai_settings_page().on_ai_preference_changed(
      [page = window.ai_settings_page(), services = ai_settings_window_services(window),
       parts](bool enabled, bool auto_select) {
        ai_preference_changed(page, services, parts, enabled, auto_select);
      });
}

}  // namespace rararodar
