#include "app/startup/run_app.h"

#include <QApplication>
#include <QClipboard>
#include <QQmlEngine>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "app/wiring/capture_road_start.h"
#include "app/window/main_window_repaint.h"
#include "app/window/focus_watch.h"
#include "app/window/hotkey_recording_watch.h"
#include "app/wiring/handler_table.h"
#include "app/startup/command_line_answer.h"
#include "app/startup/history_opened_ahead.h"
#include "app/startup/hotkey_refusal.h"
#include "app/startup/program_context.h"
#include "app/startup/refused_start_answers.h"
#include "app/macro_settings/advanced_mode_confirmation.h"
#include "app/wiring/handler_context.h"
#include "app/startup/running_parts.h"
#include "app/startup/window_start.h"
#include "app/wiring/page_wiring.h"
#include "app/process/process_entry.h"
#include "app/wiring/resident_wiring.h"
#include "app/wiring/settings_page_open.h"
#include "app/macro_editor/macro_message_driver.h"
#include "common/try.h"
#include "ui/qt_dialog_translations.h"
#include "app/startup/startup_sequence.h"
#include "app/startup/unbound_slots.h"
#include "app/window/window_placement.h"
#include "resident/program_mark.h"
#include "resident/resident_tray.h"
#include "platform/termination_signals.h"
#include "platform/desktop_factory.h"
#include "runtime/ui_thread_dispatch.h"
#include "settings/data_folder.h"
#include "ui/accessible_enabled_state.h"
#include "ui/color_scheme_provider.h"
#include "ui/keys_holder.h"
#include "ui/main_window_loader.h"
#include "ui/main_window_scene.h"
#include "ui/quick_action_presenter.h"
#include "ui/shown_window_timer.h"
#include "ui/test_control_endpoint.h"

namespace rararodar {

namespace {

constexpr auto kTempFileWarningInterval = std::chrono::seconds(1);
constexpr auto kFocusWatchInterval = std::chrono::milliseconds(100);
// A window shown again soon after a hide keeps its content; one left hidden longer gives its memory back.
constexpr auto kMainSceneDropDelay = std::chrono::seconds(10);
// The content's files are compiled once start-up is done (the first capture comes first), before the pages
// start-up ran are let go.
constexpr auto kPrepareContentDelay = std::chrono::seconds(1);
constexpr std::string_view kTempFileWarning =
    "一時ファイルを保存できませんでした。クリップボードの取得は継続しています。保存先と空き容量を確認してください。";

void report(const std::string& line) { std::fprintf(stderr, "rararodar: %s\n", line.c_str()); }

// The exit status is the one code the user sees; the failure's own code only sorts the causes inside.
int fail(const StartupFailure& failure) {
  report("start-up failed: " + failure.message);
  return kExitAppFailed;
}

// The toolkit aborts when it cannot open the display; say so plainly instead. Other platforms (offscreen
// in tests) need no display.
[[nodiscard]] std::expected<void, std::string> display_reachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0' && std::string_view(platform) != "xcb") return {};
  RARARODAR_TRY(probe_desktop_display());
  return {};
}

void configure_application(QApplication& application) {
  // At each copy the toolkit tells every text field, which asks the clipboard's owner on this thread whether it
  // holds text and waits up to 5 s for an answer: an owner that answered one request (the clipboard thread's)
  // and ended never gives it, and the tray menu and the exit waited. The program watches the clipboard on its
  // own thread and reads nothing of those answers; a paste into a field still reads the clipboard.
  QGuiApplication::clipboard()->blockSignals(true);
  QApplication::setApplicationName(QStringLiteral("Rararodar"));
  QApplication::setQuitOnLastWindowClosed(false);
  (void)install_qt_dialog_translations(application);
  QApplication::setWindowIcon(program_icon_image());
  install_accessible_enabled_state();
}

// A start stopped before its window, on standard error; a refusal the user must act on is said in both languages
// and in a window as well, as a start from the menu or the session has no terminal.
int fail_start(int& argc, char** argv, const StartupFailure& failure) {
  const int status = fail(failure);
  if (failure.japanese.empty()) return status;
  report("起動できませんでした: " + failure.japanese);
  if (!display_reachable()) return status;
  auto termination = TerminationSignals::install();
  QApplication application(argc, argv);
  configure_application(application);
  show_start_refusal_window({failure.message, failure.japanese}, termination ? termination->get() : nullptr);
  return status;
}

// What a start refused for its hotkeys still holds while its message is read.
struct RefusedStart {
  ResidentCommandReceiver& commands;
  std::unique_ptr<ResidentInstance>& instance;
  TerminationSignals* termination = nullptr;
};

// Said on standard error in both languages, and in a window for a start from the session, which has no terminal.
// Until the window closes, a later start hears that this one waits rather than finding nobody to answer.
int refuse_hotkeys(const HotkeyGrabFailure& failure, const StartupSettingsView& view, RefusedStart refused) {
  const StartRefusalText text = hotkey_refusal_text(failure, view.settings, view.settings_path);
  report("start-up failed: " + text.english);
  report("起動できませんでした: " + text.japanese);
  if (failure.reason == ResidentError::HotkeyAlreadyRegistered) {
    RefusedStartAnswers answers(std::move(refused.commands));
    show_start_refusal_window(text, refused.termination);
    (void)close_resident_endpoint(std::move(refused.instance));
  }
  return kExitAppFailed;
}

// Every handler on the window; a callback or part left unbound stops the start with its name.
[[nodiscard]] std::expected<void, StartupFailure> install_handlers(MainWindow& facade, const HandlerContext& context,
                                                     ResidentWiring& resident) {
  install_main_window_handlers(facade, context);
  if (const auto unbound = unbound_slots(facade, context); !unbound.empty()) {
    return std::unexpected(unbound_slots_failure(unbound));
  }
  resident.set_settings_page_open(settings_page_opener(context));
  return {};
}

std::unique_ptr<QuickActionPresenter> start_quick_actions(QQmlEngine& engine, ColorSchemeProvider& scheme_provider,
                                                          ResidentWiring& resident, MainWindow facade) {
  return std::make_unique<QuickActionPresenter>(
      [&engine, &scheme_provider, facade]() -> std::expected<LoadedQuickActionWindow, QString> {
        auto loaded = load_quick_action_window(engine, scheme_provider);
        if (!loaded) report("the quick action window could not be built: " + loaded.error().toStdString());
        // A card built after the start or a save has the content font in force, as the card shown then has.
        if (loaded) {
          loaded->window->setProperty("content_font_family", QString::fromStdString(facade.get_content_font_family()));
        }
        return loaded;
      },
      [resident = &resident] { resident->request_show(kPageHome); });
}

// The native window is made, never mapped, for the start closure to place; the content is built at the first
// real show. A map and unmap here left the window manager withdrawing the window while the start's own show (or
// a hotkey's) mapped it again: the window stayed unmapped, and every later show found it shown already.
bool post_window_start(QQuickWindow& window, WindowStart start) {
  window.create();
  const auto let_go = let_go_delay(kMainSceneDropDelay);
  auto* scene = new MainWindowSceneLifetime(window, let_go);
  count_let_goes(window, let_go);
  new KeysHolderWatch(window, open_pointer_buttons());
  scene->prepare_content_after(kPrepareContentDelay);
  return post_to_ui_thread([start = std::move(start)]() mutable { on_main_window_started(std::move(start)); });
}

void start_temp_file_warning(QTimer& timer, QQuickWindow& window, std::shared_ptr<ClipboardTempCache> cache,
                             MainWindow facade) {
  // The warning goes on the status line, which only a shown window shows.
  QObject::connect(&timer, &QTimer::timeout, &window, [cache = std::move(cache), facade]() mutable {
    if (cache->take_write_failed()) facade.set_status_text(std::string(kTempFileWarning));
  });
  timer.setInterval(kTempFileWarningInterval);
  run_timer_while_shown(timer, window);
}

// Moving to another program hides the window, as a resident tool does once the user is done with it.
std::unique_ptr<ActiveWindowOwner> start_focus_watch(QTimer& timer, QQuickWindow& window, MainWindow facade) {
  std::unique_ptr<ActiveWindowOwner> active_window_owner;
  if (focus_watch_runs(focus_watch_environment_from_process())) active_window_owner = open_active_window_owner();
  if (active_window_owner) {
    auto tick = [&window, facade, desktop = active_window_owner.get(),
                 state = std::make_shared<FocusWatchState>()]() mutable {
      const bool shown = window.isVisible();
      // A hidden window's tick needs no answer from the window system.
      const auto owner = shown ? desktop->active_window_process() : std::nullopt;
      const std::string page = facade.get_current_page();
      const FocusWatchView view{shown, owner && *owner == static_cast<uint32_t>(::getpid()), page,
                                facade.get_modal_overlay_open(), other_window_holding_keys(window) != nullptr};
      if (focus_watch_tick(*state, view)) (void)hide_main_window(window);
    };
    QObject::connect(&timer, &QTimer::timeout, &window, tick);
    timer.setInterval(kFocusWatchInterval);
    // The tick at the hide lets the watch forget the shown window.
    run_timer_while_shown(timer, window, tick);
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
  const std::span<const std::string> after_program = arguments.subspan(std::min<size_t>(1, arguments.size()));
  if (auto answer = command_line_answer(after_program, default_settings_path())) {
    std::fputs(answer->c_str(), stdout);
    return kExitSuccess;
  }
  auto [commands, command_receiver] = make_resident_command_channel();
  ResidentInstanceClaim claim(commands);
  auto started = run_startup_steps(after_program, default_settings_path(), claim);
  if (!started) return fail_start(argc, argv, started.error());
  if (!*started) return kExitSuccess;
  StartedStores& stores = **started;
  // The data folder is this instance's now: its history is read while the rest is built, and the clipboard is
  // watched from here, so that the copies made meanwhile are stored once it is read.
  HistoryOpener history_ahead =
      open_history_ahead(stores.data_folder, road_history_items(stores.settings.view.settings));
  ClipboardWatchStart clipboard_watch = start_clipboard_watch();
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
  ProgramStore store = start_store(window, facade, stores, capture_slot, *executable_text);
  // One recommendation state for the program: new content, the pages, the AI settings and the exit stop it.
  auto recommendation = std::make_shared<SmartActionState>();
  auto consent = make_ai_consent_context(ai.ai, stores.gate);
  // The file dialogs and macro messages that wait for the user, which an exit closes at once.
  auto shell = program_shell();
  auto message_slot = std::make_shared<MacroMessageSlot>();
  const ArmedPaste paste = open_armed_paste();
  auto history = make_history_context(stores.gate, &window, facade, store.runtime.auto_paste_enabled, paste);
  auto registry = start_registry(ai.ai);
  // Loaded once: the custom AI commands' store is their editor's, and the macro runtime composes from it.
  MacroDefinitionsAtStart definitions = load_macro_definitions_at_start(view.settings_path);
  auto custom_ai = start_custom_ai(stores.gate, definitions, registry, facade);
  auto resident = ResidentWiring::start(std::move(commands), command_receiver,
                                        {stores.gate, view.settings, &window, facade, store.runtime.auto_paste_enabled,
                                         paste.hotkey_target, recommendation, shell, message_slot});
  if (!resident) {
    return refuse_hotkeys(resident.error(), view,
                          {command_receiver, resident_instance, termination ? termination->get() : nullptr});
  }
  auto update = start_resident_services(**resident, facade);
  HotkeyRecordingWatch hotkey_recording_watch(&window, facade.settings_page(), [resident = resident->get()](bool suspended) {
    resident->suspend_hotkeys(suspended);
  });
  start_macro_settings(store.settings.get(), facade);
  auto macro_editor = start_macro_editor(stores.data_folder, ai.ai, facade);
  ProgramMacros macros = start_macros({.store = store,
                                       .sealer = sealer,
                                       .view = view,
                                       .program = *executable,
                                       .ai = ai,
                                       .shell = shell,
                                       .message_slot = message_slot,
                                       .definitions = std::move(definitions),
                                       .custom_ai = *custom_ai},
                                      registry, facade);
  connect_macro_editor_runs(*macro_editor, macros, registry, history, facade);
  auto macro_approval = start_macro_approval(*macro_editor);
  // The card a copy made in another program shows; built at its first show.
  auto quick_action_presenter = start_quick_actions(engine, scheme_provider, **resident, facade);
  // A run from the palette or the home list reaches all of these, so the pages come after them.
  auto pages = start_pages({store, stores, window, facade, ai.ai, recommendation, consent, shell, history, paste},
                           RunSources{registry, custom_ai->run_definitions, custom_ai->list_entries,
                                      transformation_macros(macros.wiring), macro_list_source(macros),
                                      macro_approval},
                           quick_action_presenter.get());
  auto ai_settings = start_ai_settings({ai.ai, view, pages, recommendation, store.settings, engine, scheme_provider});
  // New content the home page loads asks for its Smart Actions recommendation (follow_clipboard_change).
  const SmartActionRunParts smart_actions{stores.gate, std::this_thread::get_id(), ai_settings, store.settings,
                                          registry};
  auto live_settings = start_live_settings(store, **resident, pages, macros, stores.temp_cache);
  auto settings_save = start_settings_save(window, stores.gate, store, sealer, live_settings);
  // The handlers' context holds every part, each made above from the parts before it.
  const HandlerContext context{.main_window = &window,
                               .gate = stores.gate,
                               .settings = store.settings,
                               .sealer = sealer,
                               .live_settings = std::move(live_settings),
                               .history = std::move(history),
                               .pages = pages,
                               .snippets = pages->snippet_context(),
                               .update = std::move(update),
                               .installed_font_families = installed_font_families(),
                               .macro_approvals = macros.approvals,
                               .stop_macro_requests = macros.stop_requests,
                               .confirm_advanced_mode = desktop_advanced_mode_confirmer(),
                               .macro_editor = std::move(macro_editor),
                               .macro_approval = std::move(macro_approval),
                               .ai_settings = std::move(ai_settings),
                               .ai_consent = std::move(consent),
                               .custom_ai = std::move(custom_ai),
                               .settings_save = std::move(settings_save)};
  if (auto installed = install_handlers(facade, context, **resident); !installed) return fail(installed.error());

  MacroMessageDriver message_driver(
      message_slot, [&engine, &scheme_provider] { return load_macro_message_window(engine, scheme_provider); },
      [facade] { return QString::fromStdString(facade.get_content_font_family()); });
  message_driver.start();

  auto hook_result = std::make_shared<WindowStartResult>(WindowStartResult::NotReported);
  if (!post_window_start(window, {stores.gate, &window, facade, stores.temp_cache, stores.data_folder, view.settings,
                                  hook_result, capture_slot, **resident, *pages, smart_actions,
                                  std::move(history_ahead), std::move(clipboard_watch)})) {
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
  parts.macros = macros.wiring;
  return finish_run(parts, *stores.gate, loop_status, *hook_result);
}

}  // namespace rararodar
