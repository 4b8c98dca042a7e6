#include "app/startup/program_context.h"

#include <QFontDatabase>

#include <cstdlib>

#include "ai/smart_action_recommendation.h"
#include "app/ai_consent/ai_consent_handlers.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/ai_settings/smart_action_run.h"
#include "app/ai_settings/smart_actions_switch.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/macro_editor/macro_approval_prompt.h"
#include "app/macro_editor/macro_editor_wiring.h"
#include "app/macro_settings/advanced_mode_confirmation.h"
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

HandlerContext store_context(QQuickWindow& window, MainWindow facade, StartedStores& stores,
                             std::shared_ptr<const SecretProtector> sealer,
                             std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot) {
  HandlerContext context;
  context.main_window = &window;
  context.gate = stores.gate;
  context.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", std::move(stores.settings.view.store));
  context.temp_cache = stores.temp_cache;
  load_runtime_settings_state(context.runtime, stores.settings.view.settings);
  context.runtime.history_limit_holder = [capture_slot = std::move(capture_slot)](uint64_t limit) {
    if (*capture_slot && (*capture_slot)->history()) {
      set_max_history_items(*(*capture_slot)->history(), std::min(limit, kHistoryDocumentItemLimit));
    }
  };
  context.sealer = std::move(sealer);
  context.place_main_window = [window = QPointer<QQuickWindow>(&window), facade](double width, double height) mutable {
    if (window) apply_window_placement(*window, facade, width, height);
  };
  return context;
}

std::shared_ptr<PageWiring> start_pages(HandlerContext& context, StartedStores& stores, QQuickWindow& window,
                                        MainWindow facade, const AiWiring& ai,
                                        std::shared_ptr<SmartActionState> recommendation) {
  auto pages = std::make_shared<PageWiring>(
      PageWiringParts{stores.gate, &window, facade, stores.data_folder, context.runtime.auto_paste_enabled,
                      std::move(stores.snippet_store), std::move(stores.snippets), context.runtime.floating_widget,
                      ai.usable ? ai.runtime.service : nullptr, ai.consent, context.settings, std::move(recommendation)});
  context.runtime.floating_widget_follower = [pages = std::weak_ptr(pages)] {
    if (auto held = pages.lock()) held->floating_widget_changed();
  };
  context.history = pages->history_context();
  context.pages = pages;
  context.snippets = pages->snippet_context();
  return pages;
}

std::shared_ptr<const std::vector<std::string>> installed_font_families() {
  std::vector<std::string> font_families;
  for (const QString& family : QFontDatabase::families()) font_families.push_back(family.toStdString());
  return std::make_shared<const std::vector<std::string>>(std::move(font_families));
}

void start_ai_consent(HandlerContext& context, const AiWiring& ai, PageWiring& pages) {
  context.ai_consent = make_ai_consent_context(ai, context.gate);
  pages.run_context()->wait_for_shown_consent_question =
      [consent = context.ai_consent](AiConsentDialog shown, std::move_only_function<void()> open) {
        return wait_for_shown_question(shown, consent, std::move(open));
      };
}

void start_custom_ai(HandlerContext& context, const MacroDefinitionsAtStart& definitions,
                     const std::shared_ptr<PageWiring>& pages, MainWindow facade) {
  context.custom_ai = make_custom_ai_command_context(definitions, context.gate, pages->registry(),
                                                     [pages = std::weak_ptr(pages)] {
                                                       if (auto held = pages.lock()) held->custom_ai_commands_changed();
                                                     });
  pages->set_custom_ai_commands(context.custom_ai->run_definitions, context.custom_ai->list_entries);
  show_custom_ai_commands(facade.custom_ai_page(), *context.custom_ai);
}

void start_resident_services(HandlerContext& context, ResidentWiring& resident, MainWindow facade) {
  context.update = start_update_operations(resident);
  if (!context.update->service) facade.update_page().set_update_status_text(update_status_text(context.update->creation_status));
  context.runtime.hotkey_component = std::make_shared<HotkeyRuntimeComponent>(resident.control());
}

void start_autostart(HandlerContext& context, const std::string& executable_text) {
  if (auto entry = autostart_entry_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))) {
    context.runtime.startup_component = std::make_shared<StartupRuntimeComponent>(
        std::make_shared<DesktopAutoStartEntry>(*entry), autostart_command_for(executable_text));
  }
}

void start_macro_settings(HandlerContext& context, MainWindow facade) {
  context.confirm_advanced_mode = desktop_advanced_mode_confirmer();
  MacroPage macro_page = facade.macro_page();
  refresh_policy_lists(macro_page, context.settings.get());
}

void start_macro_editor(HandlerContext& context, const std::filesystem::path& data_folder, const AiWiring& ai,
                        MainWindow facade) {
  context.macro_editor = make_macro_editor_context(data_folder, ai.runtime.service, ai_service_ready(ai));
  if (!context.macro_editor->store_problem.empty()) {
    facade.macro_page().set_macro_store_problem(context.macro_editor->store_problem);
    facade.set_status_text(context.macro_editor->store_problem);
  }
}

MacroRoad start_macros(HandlerContext& context, PageWiring& pages, MainWindow facade, const StartupSettingsView& view,
                       const std::filesystem::path& program, const AiAtStart& ai, MacroDefinitionsAtStart definitions) {
  auto message_slot = std::make_shared<MacroMessageSlot>();
  // One port for the file dialogs and browser opens of macros and transformations alike.
  auto shell = std::make_shared<ShellDialogPort>(std::make_shared<QtFileDialogPresenter>(), std::make_shared<XdgOpener>());
  pages.run_context()->worker_template.shell = shell;
  // Without these the HTML preview would be refused as an invalid input.
  pages.run_context()->worker_template.html_preview = std::make_shared<HtmlPreviewState>();
  pages.run_context()->worker_template.opener = std::make_shared<XdgOpener>();
  auto macros = start_program_macros(
      {.settings_path = view.settings_path,
       .program = program,
       .advanced_consented = view.settings.advanced_macro_process_execution_enabled && ai.advanced_identity.has_value(),
       .consent_identity = ai.advanced_identity,
       .protector = context.sealer,
       .message_slot = message_slot,
       .shell = shell,
       .ai = ai.ai.runtime.service,
       .destinations = [settings = context.settings] { return allowed_destinations_in(*settings); },
       .definitions = std::move(definitions),
       .custom_ai = context.custom_ai->state},
      context, pages, facade);
  return {std::move(message_slot), std::move(macros)};
}

void start_macro_approval(HandlerContext& context, PageWiring& pages) {
  context.macro_approval = std::make_shared<MacroApprovalPrompt>(context.macro_editor->runs);
  pages.run_context()->ask_macro_approval = [prompt = context.macro_approval](
                                                MacroApprovalDialog dialog,
                                                const std::function<void(std::string_view)>& show_status,
                                                const std::string& id, const std::string& transformation,
                                                const std::string& argument, bool paste) {
    prompt->ask(dialog, {.show_status = show_status}, {id, transformation, argument, paste});
  };
}

void start_ai_settings(HandlerContext& context, const AiWiring& ai, const StartupSettingsView& view,
                       const std::shared_ptr<PageWiring>& pages, std::shared_ptr<SmartActionState> recommendation,
                       QQmlEngine& engine, ColorSchemeProvider& scheme_provider) {
  context.ai_settings = std::make_shared<AiSettingsContext>();
  context.ai_settings->recommendation = std::move(recommendation);
  context.ai_settings->slot = ai.runtime.slot;
  context.ai_settings->service = ai.runtime.service;
  context.ai_settings->build_service = real_ai_service_builder(view.settings_path);
  context.ai_settings->consent_slot = ai.consent_slot;
  context.ai_settings->opener = std::make_shared<XdgOpener>();
  context.ai_settings->transport_available->store(ai.usable);
  context.ai_settings->on_transport_changed = [pages = std::weak_ptr(pages), service = ai.runtime.service,
                                               consent = std::make_shared<SlotConsentTargetPort>(
                                                   ai.runtime.service, ai.consent_slot)](bool available) {
    if (auto held = pages.lock()) held->ai_service_changed(available ? service : nullptr, available ? consent : nullptr);
  };
  context.ai_settings->wizard = std::make_shared<AiSetupWizardState>();
  context.ai_settings->wizard->new_wizard = [&engine, &scheme_provider] {
    return load_ai_setup_wizard(engine, scheme_provider);
  };
  context.ai_consent->commit_smart_actions_consent = [ai = context.ai_settings, settings = context.settings] {
    return commit_smart_actions_consent(*ai, settings.get());
  };
  context.ai_settings->preferences.smart_actions_enabled->store(view.settings.smart_actions_enabled);
  context.ai_settings->preferences.auto_select_top->store(view.settings.auto_select_top_recommendation);
}

void start_smart_actions(PageWiring& pages, MainWindow facade, const HandlerContext& context) {
  pages.set_content_loaded_hook(
      [facade, parts = SmartActionRunParts{context.gate, std::this_thread::get_id(), context.ai_settings,
                                           context.settings, pages.registry()}](const ClipboardData& content) mutable {
        start_smart_action_recommendation(facade, parts, content);
      });
}

void start_settings_save(HandlerContext& context) {
  context.settings_save = std::make_shared<const SettingsSaveServices>(
      SettingsSaveServices{context.main_window, context.ui_thread, context.gate, context.settings, context.sealer,
                           context.runtime, context.temp_cache, context.place_main_window});
}

}  // namespace rararodar
