#include "app/wiring/program_macros.h"

#include "app/home_page/transformation_run_handlers.h"
#include "app/macro_editor/macro_editor_context.h"
#include "app/macro_settings/macro_list.h"
#include "app/macro_wiring/macro_test_run.h"
#include "runtime/ui_thread_dispatch.h"

namespace rararodar {

std::vector<AllowedDestination> allowed_destinations_in(NamedMutex<SettingsStore>& settings) {
  auto guard = settings.try_lock_tolerant();
  if (!guard) return {};
  const nlohmann::json& root = (*guard)->document.root;
  const auto policies = root.find("ApprovedNetworkPolicies");
  if (policies == root.end()) return {};
  return allowed_destinations_from_settings(*policies);
}

ProgramMacros start_program_macros(MacroWiringParts parts, const std::shared_ptr<TransformationRegistry>& registry,
                                   MainWindow window) {
  auto wiring = MacroWiring::start(std::move(parts));
  if (!wiring->macros_enabled()) window.set_status_text(wiring->disabled_message());

  if (registry) {
    registry->set_macros_enabled(wiring->macros_enabled());
    registry->set_macro_formats(wiring->macro_formats());
  }
  ProgramMacros macros{.wiring = wiring,
                       .stop_requests = [wiring] { wiring->emergency_stop(); },
                       .approvals = runtime_macro_approvals(wiring->approvals())};
  SettingsPage form = window.settings_page();
  form.set_advanced_mode_enabled(wiring->runtime().advanced_switch());
  form.set_saved_advanced_mode_enabled(wiring->runtime().advanced_switch());
  MacroPage macro_page = window.macro_page();
  refresh_macro_list(macro_page, wiring->definitions(), wiring->native_macros());
  return macros;
}

namespace {

class WiredAdvancedMode final : public AdvancedModeRuntime {
 public:
  explicit WiredAdvancedMode(std::shared_ptr<MacroWiring> wiring) : wiring_(std::move(wiring)) {}
  bool apply_advanced_mode(bool on, std::optional<ConsentIdentity> identity) override {
    return apply_saved_advanced_mode(*wiring_, on, identity);
  }
  std::optional<ConsentIdentity> advanced_consent_identity() const override {
    return wiring_->runtime().advanced_consent_epoch();
  }

 private:
  std::shared_ptr<MacroWiring> wiring_;
};

}  // namespace

std::shared_ptr<AdvancedModeRuntime> advanced_mode_runtime(const ProgramMacros& macros) {
  return std::make_shared<WiredAdvancedMode>(macros.wiring);
}

MacroListSource macro_list_source(const ProgramMacros& macros) {
  return [wiring = macros.wiring] { return macro_list_entries(wiring->definitions()); };
}

void connect_macro_editor_runs(MacroEditorContext& editor, const ProgramMacros& macros,
                               std::shared_ptr<TransformationRegistry> registry,
                               std::shared_ptr<HistoryHandlerContext> history, MainWindow window) {
  const std::shared_ptr<MacroWiring>& wiring = macros.wiring;
  auto starter = macro_test_run_starter({
      .run_definition =
          [wiring](std::string_view id, const ClipboardData& input, bool advanced) {
            return wiring->run_counted(id, input, advanced);
          },
      .history_service = [history] { return history->service; },
      .start_thread = start_macro_request_thread,
      // The run's result was recorded by its publish, which the capture skips: the list is read again.
      .post_to_ui =
          [history, page = window.history_page()](std::move_only_function<void()> completion) {
            return post_to_ui_thread([history, page, completion = std::move(completion)]() mutable {
              completion();
              reload_history_list(*history, page);
            });
          },
      .show_status = macro_test_run_status(window),
  });
  connect_macro_editor(editor, wiring, std::move(registry), std::move(starter));
}

}  // namespace rararodar
