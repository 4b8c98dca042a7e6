#include "app/startup/program_context.h"

#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>

#include "ai/smart_action_recommendation.h"
#include "app/ai_consent/ai_consent_handlers.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/macro_editor/macro_approval_prompt.h"
#include "app/macro_editor/macro_editor_wiring.h"
#include "app/macro_settings/policy_lists.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/startup/initial_window_state.h"
#include "app/update_page/program_update_service.h"
#include "app/update_page/update_operations.h"
#include "app/window/window_placement.h"
#include "app/wiring/page_wiring.h"
#include "app/wiring/program_macros.h"
#include "app/wiring/resident_wiring.h"
#include "resident/autostart_entry.h"
#include "resident/resident_runtime_components.h"
#include "runtime/ui_thread_dispatch.h"
#include "store/shared_history.h"
#include "transform/html_preview_opener.h"
#include "ui/qt_file_dialog_presenter.h"

namespace rararodar {

namespace {

// The update buttons' service. An install that starts ends the program as the tray's exit does, through
// the bridge's own sender (a second sender on the channel would keep the bridge from finishing).
std::shared_ptr<const UpdateOperations> start_update_operations(ResidentWiring& resident) {
  UpdateOperations operations;
  operations.exit_program = [resident = &resident] {
    (void)post_to_ui_thread([resident] { resident->request_exit(); });
  };
  if (auto created = program_update_service()) {
    operations.service = std::make_shared<SharedUpdateService>("update service", std::move(created->service));
    operations.cancel = created->cancel_flag;
  } else {
    operations.creation_status = UpdateOutcome::Failed;
  }
  return std::make_shared<const UpdateOperations>(std::move(operations));
}

}  // namespace

AiAtStart show_initial_window_state(MainWindow& facade, const StartupSettingsView& view, const SecretProtector& sealer) {
  InitialStateInputs inputs;
  inputs.settings_path_text = view.settings_path.string();
  inputs.general_summary = view.general_preferences_summary;
  inputs.update_service_present = true;  // corrected later when the service cannot be made
  inputs.test_owned_root = std::getenv("RARARODAR_TEST_OWNED_ROOT") != nullptr;
  AiAtStart start{start_ai_wiring(view.store.document, view.settings, sealer, view.settings_path),
                  read_global_macro_consent(view.store.document, sealer)};
  const AiWiring& ai = start.ai;
  inputs.ai_service_present = ai.usable;
  if (ai.usable) {
    const auto consent = ai.runtime.service->consent_status("transform");
    inputs.ai_consent_failed = !consent.has_value();
    inputs.ai_consent_granted = consent.value_or(false);
    // The box starts ticked only when the consent the file records is the one the service holds for the
    // provider, model and endpoint configured now.
    inputs.smart_actions_consent_valid =
        smart_actions_consent_matches(*ai.runtime.service, view.settings.smart_actions_consent_identity,
                                      view.settings.smart_actions_data_transmission_consent);
  }
  apply_initial_window_state(facade, compute_initial_window_state(view.settings, inputs, true));
  return start;
}

std::shared_ptr<ShellDialogPort> program_shell() {
  return std::make_shared<ShellDialogPort>(std::make_shared<QtFileDialogPresenter>(), std::make_shared<XdgOpener>());
}

ProgramStore start_store(QQuickWindow& window, MainWindow facade, StartedStores& stores,
                         std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot,
                         const std::string& executable_text) {
  ProgramStore store;
  store.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", std::move(stores.settings.view.store));
  load_runtime_settings_state(store.runtime, stores.settings.view.settings);
  store.history_limit_holder = [capture_slot = std::move(capture_slot)](uint64_t limit) {
    if (*capture_slot && (*capture_slot)->history()) {
      set_max_history_items(*(*capture_slot)->history(), std::min(limit, kHistoryDocumentItemLimit));
    }
  };
  if (auto entry = autostart_entry_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))) {
    auto port = std::make_shared<DesktopAutoStartEntry>(*entry);
    auto command = autostart_command_for(executable_text);
    auto repair = [port, command](bool auto_start) {
      if (!command) return;
      const auto repaired = repair_stale_autostart(*port, auto_start, *command);
      if (!repaired && repaired.error() == AutoStartError::WriteFailed) {
        std::fputs("rararodar: the auto-start entry names a program that is gone and could not be rewritten\n", stderr);
      }
    };
    repair(stores.settings.view.settings.auto_start);
    store.repair_autostart = std::move(repair);
    store.startup_component = std::make_shared<StartupRuntimeComponent>(std::move(port), std::move(command));
  }
  store.place_main_window = [window = QPointer<QQuickWindow>(&window), facade](double width, double height) mutable {
    if (window) apply_window_placement(*window, facade, width, height);
  };
  return store;
}

std::shared_ptr<TransformationRegistry> start_registry(const AiWiring& ai) {
  return make_program_registry(ai.usable && ai.runtime.service != nullptr);
}

std::shared_ptr<PageWiring> start_pages(const PageStart& start, RunSources run, QuickActionPresenter* quick_action) {
  ProgramStore& store = start.store;
  StartedStores& stores = start.stores;
  const AiWiring& ai = start.ai;
  auto pages = std::make_shared<PageWiring>(
      PageWiringParts{stores.gate, &start.window, start.facade, stores.data_folder, store.runtime.auto_paste_enabled,
                      std::move(stores.snippet_store), std::move(stores.snippets), store.runtime.floating_widget,
                      ai.usable ? ai.runtime.service : nullptr, ai.consent, store.settings, start.recommendation,
                      start.consent, start.shell,
                      // Without these the HTML preview would be refused as an invalid input.
                      std::make_shared<HtmlPreviewState>(), std::make_shared<XdgOpener>()},
      start.history, start.paste, std::move(run), quick_action);
  return pages;
}

std::shared_ptr<const std::vector<std::string>> installed_font_families() {
  std::vector<std::string> font_families;
  for (const QString& family : QFontDatabase::families()) font_families.push_back(family.toStdString());
  return std::make_shared<const std::vector<std::string>>(std::move(font_families));
}

std::shared_ptr<CustomAiCommandContext> start_custom_ai(std::shared_ptr<LifecycleGate> gate,
                                                        const MacroDefinitionsAtStart& definitions,
                                                        std::shared_ptr<TransformationRegistry> registry,
                                                        MainWindow facade) {
  auto custom_ai = make_custom_ai_command_context(definitions, std::move(gate), std::move(registry));
  show_custom_ai_commands(facade.custom_ai_page(), *custom_ai);
  return custom_ai;
}

std::shared_ptr<const UpdateOperations> start_resident_services(ResidentWiring& resident, MainWindow facade) {
  auto update = start_update_operations(resident);
  if (!update->service) facade.update_page().set_update_status_text(update_status_text(update->creation_status));
  return update;
}

void start_macro_settings(NamedMutex<SettingsStore>* settings, MainWindow facade) {
  MacroPage macro_page = facade.macro_page();
  refresh_policy_lists(macro_page, settings);
}

std::shared_ptr<MacroEditorContext> start_macro_editor(const std::filesystem::path& data_folder, const AiWiring& ai,
                                                       MainWindow facade) {
  auto editor = make_macro_editor_context(data_folder, ai.runtime.service, ai_service_ready(ai));
  if (!editor->store_problem.empty()) {
    facade.macro_page().set_macro_store_problem(editor->store_problem);
    facade.set_status_text(editor->store_problem);
  }
  return editor;
}

ProgramMacros start_macros(MacroRoadParts parts, const std::shared_ptr<TransformationRegistry>& registry,
                           MainWindow facade) {
  const AppSettings& settings = parts.view.settings;
  return start_program_macros(
      {.settings_path = parts.view.settings_path,
       .program = parts.program,
       .advanced_consented =
           settings.advanced_macro_process_execution_enabled && parts.ai.advanced_identity.has_value(),
       .consent_identity = parts.ai.advanced_identity,
       .protector = std::move(parts.sealer),
       .message_slot = std::move(parts.message_slot),
       .shell = std::move(parts.shell),
       .ai = parts.ai.ai.runtime.service,
       .destinations = [settings = parts.store.settings] { return allowed_destinations_in(*settings); },
       .definitions = std::move(parts.definitions),
       .custom_ai = parts.custom_ai.state},
      registry, facade);
}

std::shared_ptr<MacroApprovalPrompt> start_macro_approval(const MacroEditorContext& editor) {
  return std::make_shared<MacroApprovalPrompt>(editor.runs);
}

std::shared_ptr<AiSettingsContext> start_ai_settings(const AiSettingsStart& start) {
  const AiWiring& ai = start.ai;
  auto ai_settings = std::make_shared<AiSettingsContext>();
  ai_settings->recommendation = start.recommendation;
  ai_settings->slot = ai.runtime.slot;
  ai_settings->service = ai.runtime.service;
  ai_settings->build_service = real_ai_service_builder(start.view.settings_path);
  ai_settings->consent_slot = ai.consent_slot;
  ai_settings->opener = std::make_shared<XdgOpener>();
  ai_settings->transport_available->store(ai.usable);
  ai_settings->on_transport_changed = [pages = std::weak_ptr(start.pages), service = ai.runtime.service,
                                       consent_port = std::make_shared<SlotConsentTargetPort>(
                                           ai.runtime.service, ai.consent_slot)](bool available) {
    if (auto held = pages.lock()) {
      held->ai_service_changed(available ? service : nullptr, available ? consent_port : nullptr);
    }
  };
  ai_settings->wizard = std::make_shared<AiSetupWizardState>();
  ai_settings->wizard->new_wizard = [&engine = start.engine, &scheme_provider = start.scheme_provider] {
    return load_ai_setup_wizard(engine, scheme_provider);
  };
  ai_settings->preferences.smart_actions_enabled->store(start.view.settings.smart_actions_enabled);
  ai_settings->preferences.auto_select_top->store(start.view.settings.auto_select_top_recommendation);
  return ai_settings;
}

std::shared_ptr<const LiveSettingsTargets> start_live_settings(const ProgramStore& store, ResidentWiring& resident,
                                                               const std::shared_ptr<PageWiring>& pages,
                                                               const ProgramMacros& macros,
                                                               std::shared_ptr<ClipboardTempCache> temp_cache) {
  auto follow_card = [pages = std::weak_ptr(pages)] {
    if (auto held = pages.lock()) held->floating_widget_changed();
  };
  return std::make_shared<const LiveSettingsTargets>(
      store.runtime, store.history_limit_holder, std::move(follow_card), advanced_mode_runtime(macros),
      std::make_shared<HotkeyRuntimeComponent>(resident.control()), store.startup_component, store.repair_autostart,
      std::move(temp_cache), store.place_main_window);
}

std::shared_ptr<const SettingsSaveServices> start_settings_save(QQuickWindow& window,
                                                                std::shared_ptr<LifecycleGate> gate,
                                                                const ProgramStore& store,
                                                                std::shared_ptr<const SecretProtector> sealer,
                                                                std::shared_ptr<const LiveSettingsTargets> live) {
  return std::make_shared<const SettingsSaveServices>(&window, std::this_thread::get_id(), std::move(gate),
                                                      store.settings, std::move(sealer), std::move(live));
}

void start_settings_save(HandlerContext& context) {
  if (!context.live_settings) return;
  context.settings_save = std::make_shared<const SettingsSaveServices>(
      context.main_window, context.ui_thread, context.gate, context.settings, context.sealer, context.live_settings);
}

}  // namespace rararodar
