#include "app/startup/run_app.h"

#include <QApplication>
#include <QQmlEngine>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "app/wiring/capture_road_start.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/window/main_window_repaint.h"
#include "app/window/focus_watch.h"
#include "app/window/hotkey_recording_watch.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/wiring/ai_wiring.h"
#include "app/wiring/handler_table.h"
#include "app/startup/initial_window_state.h"
#include "app/startup/running_parts.h"
#include "app/startup/window_start.h"
#include "app/wiring/page_wiring.h"
#include "app/process/process_entry.h"
#include "app/wiring/resident_wiring.h"
#include "app/wiring/settings_page_open.h"
#include "app/macro_settings/advanced_mode_confirmation.h"
#include "app/macro_settings/policy_lists.h"
#include "app/macro_editor/macro_approval_prompt.h"
#include "app/macro_editor/macro_editor_wiring.h"
#include "app/macro_editor/macro_message_driver.h"
#include "app/wiring/program_macros.h"
#include "app/home_page/transformation_run_handlers.h"
#include "ui/qt_dialog_translations.h"
#include "app/ai_settings/smart_actions_switch.h"
#include "app/ai_settings/smart_action_run.h"
#include "app/startup/startup_sequence.h"
#include "app/startup/unbound_slots.h"
#include "app/window/window_placement.h"
#include "app/update_page/program_update_service.h"
#include "app/update_page/update_operations.h"
#include "ai/smart_action_recommendation.h"
#include "resident/autostart_entry.h"
#include "resident/resident_tray.h"
#include "resident/resident_runtime_components.h"
#include "platform/termination_signals.h"
#include "platform/desktop_factory.h"
#include "runtime/ui_thread_dispatch.h"
#include "settings/data_folder.h"
#include "settings/protected_settings.h"
#include "store/shared_history.h"
#include "ui/accessible_enabled_state.h"
#include "ui/color_scheme_provider.h"
#include "ui/main_window_loader.h"
#include "ui/main_window_scene.h"
#include "ui/qt_file_dialog_presenter.h"
#include "ui/quick_action_presenter.h"
#include "ui/test_control_endpoint.h"

namespace rararodar {

namespace {

constexpr auto kTempFileWarningInterval = std::chrono::seconds(1);
constexpr auto kFocusWatchInterval = std::chrono::milliseconds(100);
// A window shown again soon after a hide keeps its content; one left hidden longer gives its memory back.
constexpr auto kMainSceneDropDelay = std::chrono::seconds(10);
constexpr std::string_view kTempFileWarning =
    "一時ファイルを保存できませんでした。クリップボードの取得は継続しています。保存先と空き容量を確認してください。";

void report(const std::string& line) { std::fprintf(stderr, "rararodar: %s\n", line.c_str()); }

int fail(const StartupFailure& failure) {
  report("start-up failed (code " + std::to_string(failure.code) + "): " + failure.message);
  return kExitAppFailed;
}

// The toolkit aborts when it cannot open the display; say so plainly instead. Other platforms (offscreen
// in tests) need no display.
std::expected<void, std::string> display_reachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0' && std::string_view(platform) != "xcb") return {};
  auto probed = probe_desktop_display();
  if (!probed) return std::unexpected(probed.error());
  return {};
}

void configure_application(QApplication& application) {
  QApplication::setApplicationName(QStringLiteral("Rararodar"));
  QApplication::setQuitOnLastWindowClosed(false);
  (void)install_qt_dialog_translations(application);
  QApplication::setWindowIcon(program_icon_image());
  install_accessible_enabled_state();
}

// The AI service the settings make, and the advanced macro consent the file keeps, read before the store
// moves behind its lock.
struct AiAtStart {
  AiWiring ai;
  std::optional<ConsentIdentity> advanced_identity;
};

// The window's first state follows the settings and what the AI service says of its consent. The capture
// road opens the history when the window starts; until then the line says it is being read.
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

// The store behind its lock, the runtime settings a save re-applies, and the window's placement.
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

// The home, history and snippets pages: their wiring holds the snippets store and the sources.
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

// The consent question, which a run on the home page waits on.
void start_ai_consent(HandlerContext& context, const AiWiring& ai, PageWiring& pages) {
  context.ai_consent = make_ai_consent_context(ai, context.gate);
  pages.run_context()->wait_for_shown_consent_question = [consent = context.ai_consent](
                                                             MainWindow& shown, std::move_only_function<void()> open) {
    return wait_for_shown_question(shown, consent, std::move(open));
  };
}

// The custom AI commands' editor and the home page's list of them.
void start_custom_ai(HandlerContext& context, const MacroDefinitionsAtStart& definitions,
                     const std::shared_ptr<PageWiring>& pages, MainWindow facade) {
  context.custom_ai = make_custom_ai_command_context(definitions, context.gate, pages->registry(),
                                                     [pages = std::weak_ptr(pages)] {
                                                       if (auto held = pages.lock()) held->custom_ai_commands_changed();
                                                     });
  pages->set_custom_ai_commands(context.custom_ai->run_definitions, context.custom_ai->list_entries);
  show_custom_ai_commands(facade.custom_ai_page(), *context.custom_ai);
}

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

// What the resident parts give the settings: the update service and the global hotkeys.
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

// The macro editor follows the reloadable runtime: a provider set up while the program runs is used at once.
void start_macro_editor(HandlerContext& context, const std::filesystem::path& data_folder, const AiWiring& ai,
                        MainWindow facade) {
  context.macro_editor = make_macro_editor_context(data_folder, ai.runtime.service, ai_service_ready(ai));
  if (!context.macro_editor->store_problem.empty()) {
    facade.macro_page().set_macro_store_problem(context.macro_editor->store_problem);
    facade.set_status_text(context.macro_editor->store_problem);
  }
}

// The script runs' user interaction posts each ui.message request into `message_slot`; its driver shows it.
struct MacroRoad {
  std::shared_ptr<MacroMessageSlot> message_slot;
  std::shared_ptr<MacroWiring> macros;
};

MacroRoad start_macros(HandlerContext& context, PageWiring& pages, MainWindow facade, const StartupSettingsView& view,
                       const std::filesystem::path& program, const AiAtStart& ai, MacroDefinitionsAtStart definitions) {
  auto message_slot = std::make_shared<MacroMessageSlot>();
  // One port for the file dialogs and browser opens of macros and transformations alike.
  auto shell = std::make_shared<ShellDialogPort>(std::make_shared<QtFileDialogPresenter>(), std::make_shared<XdgOpener>());
  pages.run_context()->worker_template.shell = shell;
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

// A run on the home page waits on the approval dialog for a macro not approved yet.
void start_macro_approval(HandlerContext& context, PageWiring& pages) {
  context.macro_approval = std::make_shared<MacroApprovalPrompt>(context.macro_editor->runs);
  pages.run_context()->ask_macro_approval = [prompt = context.macro_approval](
                                                MainWindow& window, const std::string& id,
                                                const std::string& transformation, const std::string& argument,
                                                bool paste) {
    prompt->ask(window.macro_approval_dialog(), macro_approval_services(window), {id, transformation, argument, paste});
  };
}

// The AI settings section and its setup wizard; a transport that comes or goes reaches the pages.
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
  context.ai_consent->commit_smart_actions_consent = [ai = context.ai_settings, settings = context.settings](MainWindow&) {
    return commit_smart_actions_consent(*ai, settings.get());
  };
  context.ai_settings->preferences.smart_actions_enabled->store(view.settings.smart_actions_enabled);
  context.ai_settings->preferences.auto_select_top->store(view.settings.auto_select_top_recommendation);
}

// New content the home page loads asks for its Smart Actions recommendation.
void start_smart_actions(PageWiring& pages, MainWindow facade, const HandlerContext& context) {
  pages.set_content_loaded_hook(
      [facade, parts = SmartActionRunParts{context.gate, std::this_thread::get_id(), context.ai_settings,
                                           context.settings, pages.registry()}](const ClipboardData& content) mutable {
        start_smart_action_recommendation(facade, parts, content);
      });
}

// Every handler on the window; a callback or part left unbound stops the start with its name.
std::expected<void, StartupFailure> install_handlers(MainWindow& facade, const HandlerContext& context,
                                                     ResidentWiring& resident) {
  install_main_window_handlers(facade, context);
  if (const auto unbound = unbound_slots(facade, context); !unbound.empty()) {
    return std::unexpected(unbound_slots_failure(unbound));
  }
  resident.set_settings_page_open(settings_page_opener(context));
  return {};
}

std::unique_ptr<QuickActionPresenter> start_quick_actions(QQmlEngine& engine, ColorSchemeProvider& scheme_provider,
                                                          ResidentWiring& resident, PageWiring& pages) {
  auto presenter = std::make_unique<QuickActionPresenter>(
      [&engine, &scheme_provider]() -> std::expected<LoadedQuickActionWindow, QString> {
        auto loaded = load_quick_action_window(engine, scheme_provider);
        if (!loaded) report("the quick action window could not be built: " + loaded.error().toStdString());
        return loaded;
      },
      [resident = &resident] { resident->request_show(kPageHome); });
  pages.set_quick_action(presenter.get());
  return presenter;
}

// Showing once creates the native window that the start closure places; the content is built at the
// first real show.
bool post_window_start(QQuickWindow& window, WindowStart start) {
  window.show();
  window.hide();
  new MainWindowSceneLifetime(window, kMainSceneDropDelay);
  return post_to_ui_thread([start = std::move(start)]() mutable { on_main_window_started(std::move(start)); });
}

void start_temp_file_warning(QTimer& timer, QQuickWindow& window, std::shared_ptr<ClipboardTempCache> cache,
                             MainWindow facade) {
  QObject::connect(&timer, &QTimer::timeout, &window, [cache = std::move(cache), facade]() mutable {
    if (cache->take_write_failed()) facade.set_status_text(std::string(kTempFileWarning));
  });
  timer.start(kTempFileWarningInterval);
}

// Moving to another program hides the window, as a resident tool does once the user is done with it.
std::unique_ptr<ActiveWindowOwner> start_focus_watch(QTimer& timer, QQuickWindow& window, MainWindow facade) {
  std::unique_ptr<ActiveWindowOwner> active_window_owner;
  if (focus_watch_runs(focus_watch_environment_from_process())) active_window_owner = open_active_window_owner();
  if (active_window_owner) {
    QObject::connect(&timer, &QTimer::timeout, &window,
                     [&window, facade, desktop = active_window_owner.get(), state = FocusWatchState{}]() mutable {
                       const auto owner = desktop->active_window_process();
                       const std::string page = facade.get_current_page();
                       const FocusWatchView view{window.isVisible(), owner && *owner == static_cast<uint32_t>(::getpid()),
                                                 page, facade.get_modal_overlay_open()};
                       if (focus_watch_tick(state, view)) (void)hide_main_window(window);
                     });
    timer.start(kFocusWatchInterval);
  }
  return active_window_owner;
}

// A session's end waits in the pipe for the event loop, which then ends the program as the tray's exit does.
std::unique_ptr<QSocketNotifier> watch_termination(TerminationSignals& termination, QQuickWindow& window,
                                                   ResidentWiring& resident) {
  auto notifier = std::make_unique<QSocketNotifier>(termination.descriptor(), QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, &window, [watch = &termination, resident = &resident] {
    if (!watch->take()) return;
    // Behind the window start already posted, so the bridge is ready when the exit comes.
    (void)post_to_ui_thread([resident] { resident->request_exit(); });
  });
  return notifier;
}

int finish_run(RunningParts& parts, LifecycleGate& gate, int loop_status, WindowStartResult hook_result) {
  const auto result = run_shutdown(parts, gate, loop_status != 0, hook_result);
  if (!result) {
    report("the run ended with failure code " + std::to_string(static_cast<int>(result.error())));
    return kExitAppFailed;
  }
  return kExitSuccess;
}

}  // namespace

int run_app(int& argc, char** argv, std::span<const std::string> arguments) {
  auto [commands, command_receiver] = make_resident_command_channel();
  ResidentInstanceClaim claim(commands);
  auto started = run_startup_steps(arguments.subspan(std::min<size_t>(1, arguments.size())), default_settings_path(),
                                   claim);
  if (!started) return fail(started.error());
  if (!*started) return kExitSuccess;
  StartedStores& stores = **started;
  auto resident_instance = claim.take_instance();
  for (const auto& notice : stores.settings.notices) report(notice);
  // From here a session's end (SIGTERM), a closed terminal (SIGHUP) or Ctrl+C waits in the pipe for the event
  // loop, which ends the program as the tray's exit does: the history settled, the endpoint gone, the helper
  // processes ended.
  auto termination = TerminationSignals::install();
  if (!termination) report("the end of the session cannot be awaited (errno " + std::to_string(termination.error()) + ")");

  auto executable = current_executable_path();
  auto executable_text = executable ? executable_path_text(*executable) : std::nullopt;
  if (!executable_text) return fail(startup_failure("the path of the running executable is unknown"));

  if (auto display = display_reachable(); !display) return fail(startup_failure(display.error()));
  QApplication application(argc, argv);
  configure_application(application);
  QQmlEngine engine;
  DesktopColorSchemeProvider scheme_provider;
  QString errors;
  auto loaded = load_main_window(engine, scheme_provider, &errors, MainWindowContent::deferred);
  if (!loaded) return fail(startup_failure("the main window could not be built: " + errors.toStdString()));
  QQuickWindow& window = *loaded->window;
  MainWindow& facade = loaded->facade;
  MainWindowRepaint::install(window);
  start_test_control_endpoint(application);

  const StartupSettingsView& view = stores.settings.view;
  auto sealer = std::make_shared<UserSecretProtector>();
  AiAtStart ai = show_initial_window_state(facade, view, *sealer);

  auto capture_slot = std::make_shared<std::unique_ptr<CaptureRoad>>();
  HandlerContext context = store_context(window, facade, stores, sealer, capture_slot);
  // One recommendation state for the program: new content, the pages, the AI settings and the exit stop it.
  auto recommendation = std::make_shared<SmartActionState>();
  auto pages = start_pages(context, stores, window, facade, ai.ai, recommendation);
  context.installed_font_families = installed_font_families();
  start_ai_consent(context, ai.ai, *pages);
  // Loaded once: the custom AI commands' store is their editor's, and the macro runtime composes from it.
  MacroDefinitionsAtStart definitions = load_macro_definitions_at_start(view.settings_path);
  start_custom_ai(context, definitions, pages, facade);
  auto resident = ResidentWiring::start(
      std::move(commands), std::move(command_receiver),
      {stores.gate, view.settings, &window, facade, context.runtime.auto_paste_enabled, pages->hotkey_paste_target(),
       recommendation});
  if (!resident) return fail(startup_failure(resident.error()));
  start_resident_services(context, **resident, facade);
  HotkeyRecordingWatch hotkey_recording_watch(&window, facade.settings_page(), [resident = resident->get()](bool suspended) {
    resident->suspend_hotkeys(suspended);
  });
  start_autostart(context, *executable_text);
  start_macro_settings(context, facade);
  start_macro_editor(context, stores.data_folder, ai.ai, facade);
  MacroRoad macros = start_macros(context, *pages, facade, view, *executable, ai, std::move(definitions));
  start_macro_approval(context, *pages);
  start_ai_settings(context, ai.ai, view, pages, recommendation, engine, scheme_provider);
  start_smart_actions(*pages, facade, context);
  if (auto installed = install_handlers(facade, context, **resident); !installed) return fail(installed.error());

  MacroMessageDriver message_driver(
      macros.message_slot, [&engine, &scheme_provider] { return load_macro_message_window(engine, scheme_provider); },
      [facade] { return QString::fromStdString(facade.get_content_font_family()); });
  message_driver.start();
  auto quick_action_presenter = start_quick_actions(engine, scheme_provider, **resident, *pages);

  auto hook_result = std::make_shared<WindowStartResult>(WindowStartResult::NotReported);
  if (!post_window_start(window, {stores.gate, &window, facade, stores.temp_cache, stores.data_folder, view.settings,
                                  hook_result, capture_slot, resident->get(), pages.get()})) {
    return fail(startup_failure("the window start could not be handed to the event loop"));
  }
  QTimer temp_file_warning;
  start_temp_file_warning(temp_file_warning, window, stores.temp_cache, facade);
  QTimer focus_watch;
  auto active_window_owner = start_focus_watch(focus_watch, window, facade);
  auto termination_notifier = termination ? watch_termination(**termination, window, **resident) : nullptr;

  const int loop_status = QApplication::exec();

  RunningParts parts(temp_file_warning, window, **resident, std::move(resident_instance), capture_slot);
  parts.message_driver = &message_driver;
  parts.macros = macros.macros;
  return finish_run(parts, *stores.gate, loop_status, *hook_result);
}

}  // namespace rararodar
