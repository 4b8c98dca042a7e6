#pragma once

// Start-up makes the handlers' parts one by one, each from what it needs and from the parts made before it;
// run_app calls these in order and makes the handlers' context from them last. A part that has to wait for
// a later one leaves a late slot, which the start-up check names while it is empty (app/startup/unbound_slots.h).

#include <QQmlEngine>
#include <QQuickWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/smart_action_state.h"
#include "app/startup/startup_sequence.h"
#include "app/wiring/handler_context.h"
#include "app/window/runtime_components.h"
#include "app/wiring/ai_wiring.h"
#include "app/wiring/armed_paste.h"
#include "app/wiring/capture_road_start.h"
#include "app/wiring/program_macros.h"
#include "app/wiring/run_sources.h"
#include "macro/definitions/definitions_startup.h"
#include "macro/host/macro_interaction.h"
#include "settings/hotkey_conflicts.h"
#include "settings/protected_settings.h"
#include "store/clipboard_temp_cache.h"
#include "ui/color_scheme_provider.h"
#include "ui/main_window.h"

namespace rararodar {

struct AiConsentContext;
struct AiSettingsContext;
struct CustomAiCommandContext;
class MacroApprovalPrompt;
class PageWiring;
class QuickActionPresenter;
class ResidentWiring;
struct SettingsSaveServices;
class ShellDialogPort;
struct UpdateOperations;

// The AI service the settings make, and the advanced macro consent the file keeps, read before the store
// moves behind its lock.
struct AiAtStart {
  AiWiring ai;
  std::optional<ConsentIdentity> advanced_identity;
};

// The window's first state follows the settings and what the AI service says of its consent. The capture
// road opens the history when the window starts; until then the line says it is being read.
AiAtStart show_initial_window_state(MainWindow& facade, const StartupSettingsView& view, const SecretProtector& sealer);

// The store behind its lock and the running program's copies of the settings, which the later parts read;
// and the live components of the start that a save moves besides them (start_live_settings).
struct ProgramStore {
  std::shared_ptr<NamedMutex<SettingsStore>> settings;
  RuntimeSettingsState runtime;
  HistoryLimitHolder history_limit_holder;
  std::shared_ptr<RuntimeComponent> startup_component;  // none without an auto-start entry path
  AutoStartRepair repair_autostart;                     // none without an auto-start entry path
  WindowPlacer place_main_window;
};
// The auto-start entry the settings' "startup-runtime" writes runs `executable_text`.
ProgramStore start_store(QQuickWindow& window, MainWindow facade, StartedStores& stores,
                         std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot,
                         const std::string& executable_text);

// One port for the file dialogs and browser opens of macros and transformations alike.
std::shared_ptr<ShellDialogPort> program_shell();

// The transformations' registry, with AI transformations offered while the AI service is usable.
std::shared_ptr<TransformationRegistry> start_registry(const AiWiring& ai);

// What the pages share besides the run's sources, each made before them.
struct PageStart {
  ProgramStore& store;
  StartedStores& stores;
  QQuickWindow& window;
  MainWindow facade;
  const AiWiring& ai;
  std::shared_ptr<SmartActionState> recommendation;
  std::shared_ptr<AiConsentContext> consent;  // a run waits on the consent question that is shown
  std::shared_ptr<ShellDialogPort> shell;
  std::shared_ptr<HistoryHandlerContext> history;
  const ArmedPaste& paste;
};

// The home, history and snippets pages: their wiring holds the snippets store and the sources; a run reaches
// what `run` holds. `quick_action` shows the card for new copies.
std::shared_ptr<PageWiring> start_pages(const PageStart& start, RunSources run, QuickActionPresenter* quick_action);

std::shared_ptr<const std::vector<std::string>> installed_font_families();

// The custom AI commands' editor and the home page's list of them; a change reaches the pages, made after
// the runs that execute the commands, through the editor's handlers (app/wiring/handler_table.cpp).
std::shared_ptr<CustomAiCommandContext> start_custom_ai(std::shared_ptr<LifecycleGate> gate,
                                                        const MacroDefinitionsAtStart& definitions,
                                                        std::shared_ptr<TransformationRegistry> registry,
                                                        MainWindow facade);

// The update buttons' service: an install that starts ends the program as the tray's exit does.
std::shared_ptr<const UpdateOperations> start_resident_services(ResidentWiring& resident, MainWindow facade);

// The macro page's policy lists as the settings hold them.
void start_macro_settings(NamedMutex<SettingsStore>* settings, MainWindow facade);

// The macro editor follows the reloadable runtime: a provider set up while the program runs is used at once.
std::shared_ptr<MacroEditorContext> start_macro_editor(const std::filesystem::path& data_folder, const AiWiring& ai,
                                                       MainWindow facade);

// What the macro runtime is made from besides the pages and the window.
struct MacroRoadParts {
  ProgramStore& store;
  std::shared_ptr<const SecretProtector> sealer;
  const StartupSettingsView& view;
  const std::filesystem::path& program;
  const AiAtStart& ai;
  std::shared_ptr<ShellDialogPort> shell;  // the one the pages' runs use
  // The script runs' user interaction posts each ui.message request here; its driver shows it.
  std::shared_ptr<MacroMessageSlot> message_slot;
  MacroDefinitionsAtStart definitions;
  const CustomAiCommandContext& custom_ai;
};
ProgramMacros start_macros(MacroRoadParts parts, const std::shared_ptr<TransformationRegistry>& registry,
                       MainWindow facade);

// A run on the home page waits on the approval dialog for a macro not approved yet; the editor's runs are
// connected first (connect_macro_editor_runs).
std::shared_ptr<MacroApprovalPrompt> start_macro_approval(const MacroEditorContext& editor);

// The AI settings section and its setup wizard; a transport that comes or goes reaches the pages. The consent
// question's confirm records the Smart Actions consent through it (app/wiring/handler_table.cpp).
struct AiSettingsStart {
  const AiWiring& ai;
  const StartupSettingsView& view;
  std::shared_ptr<PageWiring> pages;
  std::shared_ptr<SmartActionState> recommendation;
  std::shared_ptr<NamedMutex<SettingsStore>> settings;
  QQmlEngine& engine;
  ColorSchemeProvider& scheme_provider;
};
std::shared_ptr<AiSettingsContext> start_ai_settings(const AiSettingsStart& start);

// Every live component a saved setting reaches, once the resident part (the hotkeys), the pages (the
// card's switches) and the macros (the advanced mode) are made.
std::shared_ptr<const LiveSettingsTargets> start_live_settings(const ProgramStore& store, ResidentWiring& resident,
                                                               const std::shared_ptr<PageWiring>& pages,
                                                               const ProgramMacros& macros,
                                                               std::shared_ptr<ClipboardTempCache> temp_cache);

// The general settings save's parts.
std::shared_ptr<const SettingsSaveServices> start_settings_save(QQuickWindow& window,
                                                                std::shared_ptr<LifecycleGate> gate,
                                                                const ProgramStore& store,
                                                                std::shared_ptr<const SecretProtector> sealer,
                                                                std::shared_ptr<const LiveSettingsTargets> live);
// The same parts for a context made by hand, as the handler tests make one; none without its live settings.
void start_settings_save(HandlerContext& context);

}  // namespace rararodar
