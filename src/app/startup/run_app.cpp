#include "app/startup/run_app.h"

#include <QApplication>
#include <QQmlEngine>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "app/wiring/capture_failure_report.h"
#include "app/wiring/capture_road_start.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/wiring/clipboard_change_completion.h"
#include "app/wiring/history_notice.h"
#include "app/window/exit_poll.h"
#include "app/window/main_window_repaint.h"
#include "app/window/focus_watch.h"
#include "app/window/hotkey_recording_watch.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/wiring/ai_wiring.h"
#include "app/wiring/handler_table.h"
#include "app/startup/initial_window_state.h"
#include "app/wiring/page_wiring.h"
#include "app/process/process_entry.h"
#include "app/wiring/resident_wiring.h"
#include "app/wiring/settings_page_open.h"
#include "app/window/run_registries.h"
#include "app/startup/shutdown_sequence.h"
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
#include "common/display_text.h"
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

struct WindowStart {
  std::shared_ptr<LifecycleGate> gate;
  QPointer<QQuickWindow> window;
  MainWindow facade;
  std::shared_ptr<ClipboardTempCache> temp_cache;
  std::filesystem::path data_folder;
  AppSettings settings;
  std::shared_ptr<WindowStartResult> hook_result;
  std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot;
  ResidentWiring* resident = nullptr;
  PageWiring* pages = nullptr;
};

void start_capture(WindowStart& start) {
  auto consume = [facade = start.facade, pages = start.pages](ClipboardChangeCompletion completion) mutable {
    if (auto line = capture_failure_line(completion)) std::fputs(line->c_str(), stderr);
    pages->clipboard_changed(completion);
    complete_clipboard_change(facade, std::move(completion), {});
  };
  auto road = start_capture_road({start.data_folder, start.settings, ui_thread_completion_poster(consume), start.gate,
                                  start.temp_cache, ui_history_event_sink(start.facade)});
  if (!road) {
    const std::string message = "Clipboard history monitoring unavailable.";
    start.facade.set_clipboard_monitoring_status(message);
    start.facade.set_status_text(message);
    start.facade.set_history_notice_text(road.error().history_notice);
    report("clipboard history is off: " + escape_for_display(road.error().message));
    start.pages->capture_started(nullptr);
    return;
  }
  start.pages->capture_started((*road)->context());
  for (const auto& notice : (*road)->history_notices()) report("clipboard history: " + escape_for_display(notice));
  *start.capture_slot = std::move(*road);
}

// Runs once, as soon as the event loop starts.
void on_main_window_started(WindowStart start) {
  WindowStartResult result = WindowStartResult::Failed;
  if (start.window) {
    apply_window_placement(*start.window, start.facade, static_cast<double>(start.settings.window_width),
                           static_cast<double>(start.settings.window_height));
    // The program stays resident: the window starts hidden and the tray, the hotkeys and a second start
    // bring it up.
    (void)hide_main_window(*start.window);
    if (lifecycle_gate_start(*start.gate)) {
      if (start.resident != nullptr) start.resident->window_ready(start.settings.ui_hot_key);
      start.facade.raise_load_clipboard_requested();
      start_capture(start);
      result = WindowStartResult::Completed;
    }
  }
  *start.hook_result = result;
  if (result != WindowStartResult::Completed) request_exit(start.gate);
}

// What this build has to stop; the parts of components that do not exist yet have nothing to stop.
class RunningParts final : public ShutdownParts {
 public:
  RunningParts(QTimer& temp_file_warning, QQuickWindow& window, ResidentWiring& resident,
               std::unique_ptr<ResidentInstance> instance, std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot)
      : temp_file_warning_(temp_file_warning), window_(window), resident_(resident), instance_(std::move(instance)),
        capture_slot_(std::move(capture_slot)) {}

  TemporaryFileList temporary_files;
  WorkerList macro_workers;

  void stop_repeating_timers() override { temp_file_warning_.stop(); }
  void cancel_update_download() override {}
  void flush_deferred_hooks() override { rararodar::flush_deferred_hooks(); }
  MacroMessageDriver* message_driver = nullptr;
  void stop_macro_message_window() override {
    if (message_driver != nullptr) message_driver->stop();
  }
  std::shared_ptr<MacroWiring> macros;
  // Runs still going end their host calls, dialogs and advanced launches; the worker threads are detached.
  void stop_macro_interaction(std::chrono::seconds limit) override {
    if (macros) (void)macros->stop_interaction(limit);
  }
  void delete_temporary_files() override { temporary_files.delete_all(); }
  void close_paste_port() override {}
  void join_macro_workers() override {
    (void)macro_workers.join_until(std::chrono::steady_clock::now() + kExitDrainDeadline);
  }
  void restore_window_procedure() override { resident_.remove_close_hook(); }
  void hide_main_window() override { (void)rararodar::hide_main_window(window_); }
  ShutdownResult stop_clipboard_listener() override {
    if (*capture_slot_) (*capture_slot_)->stop();
    capture_slot_->reset();
    return {};
  }
  ShutdownResult stop_resident_window() override {
    if (!resident_.stop_host()) return std::unexpected(ShutdownError::ResidentWindowFailed);
    return {};
  }
  ShutdownResult close_resident_endpoint() override {
    if (!instance_) return {};
    if (!rararodar::close_resident_endpoint(std::move(instance_))) {
      return std::unexpected(ShutdownError::EndpointNotClosed);
    }
    return {};
  }
  void drop_resident_sender() override { resident_.drop_senders(); }
  std::exception_ptr join_resident_bridge() override { return resident_.join_bridge(); }

 private:
  QTimer& temp_file_warning_;

  QQuickWindow& window_;
  ResidentWiring& resident_;
  std::unique_ptr<ResidentInstance> instance_;
  std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot_;
};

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
  QApplication::setApplicationName(QStringLiteral("Rararodar"));
  QApplication::setQuitOnLastWindowClosed(false);
  (void)install_qt_dialog_translations(application);
  QApplication::setWindowIcon(program_icon_image());
  install_accessible_enabled_state();
  QQmlEngine engine;
  DesktopColorSchemeProvider scheme_provider;
  QString errors;
  auto loaded = load_main_window(engine, scheme_provider, &errors, MainWindowContent::deferred);
  if (!loaded) return fail(startup_failure("the main window could not be built: " + errors.toStdString()));
  QQuickWindow& window = *loaded->window;
  MainWindow& facade = loaded->facade;
  MainWindowRepaint::install(window);
  start_test_control_endpoint(application);

  const auto& view = stores.settings.view;
  InitialStateInputs inputs;
  inputs.settings_path_text = view.settings_path.string();
  inputs.general_summary = view.general_preferences_summary;
  inputs.update_service_present = true;  // corrected below when the service cannot be made
  inputs.test_owned_root = std::getenv("RARARODAR_TEST_OWNED_ROOT") != nullptr;
  auto sealer = std::make_shared<UserSecretProtector>();
  const AiWiring ai = start_ai_wiring(view.store.document, view.settings, *sealer, view.settings_path);
  // The advanced macro consent the file keeps, read before the store moves behind its lock.
  const std::optional<ConsentIdentity> advanced_identity = read_global_macro_consent(view.store.document, *sealer);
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
  // The capture road opens the history when the window starts; until then the line says it is being read.
  apply_initial_window_state(facade, compute_initial_window_state(view.settings, inputs, true));

  auto capture_slot = std::make_shared<std::unique_ptr<CaptureRoad>>();
  HandlerContext context;
  context.main_window = &window;
  context.gate = stores.gate;
  context.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", std::move(stores.settings.view.store));
  context.temp_cache = stores.temp_cache;
  load_runtime_settings_state(context.runtime, view.settings);
  context.runtime.history_limit_holder = [capture_slot](uint64_t limit) {
    if (*capture_slot && (*capture_slot)->history()) {
      set_max_history_items(*(*capture_slot)->history(), std::min(limit, kHistoryDocumentItemLimit));
    }
  };
  context.sealer = sealer;
  context.place_main_window = [window = QPointer<QQuickWindow>(&window), facade](double width, double height) mutable {
    if (window) apply_window_placement(*window, facade, width, height);
  };
  // One recommendation state for the program: new content, the pages, the AI settings and the exit stop it.
  auto recommendation = std::make_shared<SmartActionState>();
  auto pages = std::make_shared<PageWiring>(
      PageWiringParts{stores.gate, &window, facade, stores.data_folder, context.runtime.auto_paste_enabled,
                      std::move(stores.snippet_store), std::move(stores.snippets), context.runtime.floating_widget,
                      ai.usable ? ai.runtime.service : nullptr, ai.consent, context.settings, recommendation});
  context.runtime.floating_widget_follower = [pages = std::weak_ptr(pages)] {
    if (auto held = pages.lock()) held->floating_widget_changed();
  };
  context.history = pages->history_context();
  context.pages = pages;
  context.snippets = pages->snippet_context();
  std::vector<std::string> font_families;
  for (const QString& family : QFontDatabase::families()) font_families.push_back(family.toStdString());
  context.installed_font_families = std::make_shared<const std::vector<std::string>>(std::move(font_families));
  context.ai_consent = make_ai_consent_context(ai, stores.gate);
  pages->run_context()->wait_for_shown_consent_question = [consent = context.ai_consent](
                                                              MainWindow& shown, std::move_only_function<void()> open) {
    return wait_for_shown_question(shown, consent, std::move(open));
  };
  // Loaded once: the custom AI commands' store is their editor's, and the macro runtime composes from it.
  MacroDefinitionsAtStart definitions = load_macro_definitions_at_start(view.settings_path);
  context.custom_ai = make_custom_ai_command_context(definitions, stores.gate, pages->registry());
  pages->set_custom_ai_commands(context.custom_ai->run_definitions, context.custom_ai->list_entries);
  context.custom_ai->refresh_transformations = [pages = std::weak_ptr(pages)] {
    if (auto held = pages.lock()) held->custom_ai_commands_changed();
  };
  show_custom_ai_commands(facade.custom_ai_page(), *context.custom_ai);
  auto resident = ResidentWiring::start(
      std::move(commands), std::move(command_receiver),
      {stores.gate, view.settings, &window, facade, context.runtime.auto_paste_enabled, pages->hotkey_paste_target(),
       recommendation});
  if (!resident) return fail(startup_failure(resident.error()));
  context.update = start_update_operations(**resident);
  if (!context.update->service) facade.update_page().set_update_status_text(update_status_text(context.update->creation_status));
  context.runtime.hotkey_component = std::make_shared<HotkeyRuntimeComponent>((*resident)->control());
  HotkeyRecordingWatch hotkey_recording_watch(&window, facade.settings_page(),
                                              [resident = resident->get()](bool suspended) {
                                                resident->suspend_hotkeys(suspended);
                                              });
  if (auto entry = autostart_entry_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))) {
    context.runtime.startup_component = std::make_shared<StartupRuntimeComponent>(
        std::make_shared<DesktopAutoStartEntry>(*entry), autostart_command_for(*executable_text));
  }
  context.confirm_advanced_mode = desktop_advanced_mode_confirmer();
  MacroPage macro_page = facade.macro_page();
  refresh_policy_lists(macro_page, context.settings.get());
  // Both follow the reloadable runtime: a provider set up while the program runs is used at once.
  context.macro_editor = make_macro_editor_context(stores.data_folder, ai.runtime.service);
  context.macro_editor->ai_ready = ai_service_ready(ai);
  if (!context.macro_editor->store_problem.empty()) {
    macro_page.set_macro_store_problem(context.macro_editor->store_problem);
    facade.set_status_text(context.macro_editor->store_problem);
  }
  // The script runs' user interaction posts each ui.message request into this slot; the driver shows it.
  auto message_slot = std::make_shared<MacroMessageSlot>();
  // One port for the file dialogs and browser opens of macros and transformations alike.
  auto shell = std::make_shared<ShellDialogPort>(std::make_shared<QtFileDialogPresenter>(), std::make_shared<XdgOpener>());
  pages->run_context()->worker_template.shell = shell;
  auto macros = start_program_macros(
      {.settings_path = view.settings_path,
       .program = *executable,
       .advanced_consented = view.settings.advanced_macro_process_execution_enabled && advanced_identity.has_value(),
       .consent_identity = advanced_identity,
       .protector = sealer,
       .message_slot = message_slot,
       .shell = shell,
       .ai = ai.runtime.service,
       .destinations = [settings = context.settings] { return allowed_destinations_in(*settings); },
       .definitions = std::move(definitions),
       .custom_ai = context.custom_ai->state},
      context, *pages, facade);
  context.macro_approval = std::make_shared<MacroApprovalPrompt>(context.macro_editor->runs);
  pages->run_context()->ask_macro_approval = [prompt = context.macro_approval](
                                                 MainWindow& window, const std::string& id,
                                                 const std::string& transformation, const std::string& argument,
                                                 bool paste) {
    prompt->ask(window.macro_approval_dialog(), macro_approval_services(window), {id, transformation, argument, paste});
  };
  context.ai_settings = std::make_shared<AiSettingsContext>();
  context.ai_settings->recommendation = recommendation;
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
  pages->set_content_loaded_hook(
      [facade, parts = SmartActionRunParts{stores.gate, std::this_thread::get_id(), context.ai_settings,
                                           context.settings, pages->registry()}](const ClipboardData& content) mutable {
        start_smart_action_recommendation(facade, parts, content);
      });
  install_main_window_handlers(facade, context);
  if (const auto unbound = unbound_slots(facade, context); !unbound.empty()) return fail(unbound_slots_failure(unbound));
  (*resident)->set_settings_page_open(settings_page_opener(context));

  MacroMessageDriver message_driver(
      message_slot, [&engine, &scheme_provider] { return load_macro_message_window(engine, scheme_provider); },
      [facade] { return QString::fromStdString(facade.get_content_font_family()); });
  message_driver.start();

  QuickActionPresenter quick_action_presenter(
      [&engine, &scheme_provider]() -> std::expected<LoadedQuickActionWindow, QString> {
        auto loaded = load_quick_action_window(engine, scheme_provider);
        if (!loaded) report("the quick action window could not be built: " + loaded.error().toStdString());
        return loaded;
      },
      [resident = resident->get()] { resident->request_show(kPageHome); });
  pages->set_quick_action(&quick_action_presenter);

  // Showing once creates the native window that the start closure places; the content is built at the
  // first real show.
  window.show();
  window.hide();
  new MainWindowSceneLifetime(window, kMainSceneDropDelay);
  auto hook_result = std::make_shared<WindowStartResult>(WindowStartResult::NotReported);
  const bool posted = post_to_ui_thread(
      [start = WindowStart{stores.gate, &window, facade, stores.temp_cache, stores.data_folder, view.settings,
                           hook_result, capture_slot, resident->get(), pages.get()}]() mutable { on_main_window_started(std::move(start)); });
  if (!posted) return fail(startup_failure("the window start could not be handed to the event loop"));

  QTimer temp_file_warning;
  QObject::connect(&temp_file_warning, &QTimer::timeout, &window, [cache = stores.temp_cache, facade]() mutable {
    if (cache->take_write_failed()) facade.set_status_text(std::string(kTempFileWarning));
  });
  temp_file_warning.start(kTempFileWarningInterval);

  // Moving to another program hides the window, as a resident tool does once the user is done with it.
  QTimer focus_watch;
  std::unique_ptr<ActiveWindowOwner> active_window_owner;
  if (focus_watch_runs(focus_watch_environment_from_process())) active_window_owner = open_active_window_owner();
  if (active_window_owner) {
    QObject::connect(&focus_watch, &QTimer::timeout, &window,
                     [&window, facade, desktop = active_window_owner.get(), state = FocusWatchState{}]() mutable {
                       const auto owner = desktop->active_window_process();
                       const std::string page = facade.get_current_page();
                       const FocusWatchView view{window.isVisible(), owner && *owner == static_cast<uint32_t>(::getpid()),
                                                 page, facade.get_modal_overlay_open()};
                       if (focus_watch_tick(state, view)) (void)hide_main_window(window);
                     });
    focus_watch.start(kFocusWatchInterval);
  }

  std::unique_ptr<QSocketNotifier> termination_notifier;
  if (termination) {
    termination_notifier = std::make_unique<QSocketNotifier>((*termination)->descriptor(), QSocketNotifier::Read);
    QObject::connect(termination_notifier.get(), &QSocketNotifier::activated, &window,
                     [watch = termination->get(), resident = resident->get()] {
                       if (!watch->take()) return;
                       // Behind the window start already posted, so the bridge is ready when the exit comes.
                       (void)post_to_ui_thread([resident] { resident->request_exit(); });
                     });
  }

  const int loop_status = QApplication::exec();

  RunningParts parts(temp_file_warning, window, **resident, std::move(resident_instance), capture_slot);
  parts.message_driver = &message_driver;
  parts.macros = macros;
  const auto result = run_shutdown(parts, *stores.gate, loop_status != 0, *hook_result);
  if (!result) {
    report("the run ended with failure code " + std::to_string(static_cast<int>(result.error())));
    return kExitAppFailed;
  }
  return kExitSuccess;
}

}  // namespace rararodar
