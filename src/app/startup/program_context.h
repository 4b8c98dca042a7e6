#pragma once

// Start-up builds the handlers' context part by part, each part from what it needs and from the parts made
// before it; run_app calls these in order. A part that has to wait for a later one leaves a late slot,
// which the start-up check names while it is empty (app/startup/unbound_slots.h).

#include <QQmlEngine>
#include <QQuickWindow>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/smart_action_state.h"
#include "app/startup/startup_sequence.h"
#include "app/window/handler_context.h"
#include "app/wiring/ai_wiring.h"
#include "app/wiring/capture_road_start.h"
#include "macro/definitions/definitions_startup.h"
#include "macro/host/macro_interaction.h"
#include "settings/hotkey_conflicts.h"
#include "settings/protected_settings.h"
#include "ui/color_scheme_provider.h"
#include "ui/main_window.h"

namespace rararodar {

class MacroWiring;
class PageWiring;
class ResidentWiring;

// The AI service the settings make, and the advanced macro consent the file keeps, read before the store
// moves behind its lock.
struct AiAtStart {
  AiWiring ai;
  std::optional<ConsentIdentity> advanced_identity;
};

// The window's first state follows the settings and what the AI service says of its consent. The capture
// road opens the history when the window starts; until then the line says it is being read.
AiAtStart show_initial_window_state(MainWindow& facade, const StartupSettingsView& view, const SecretProtector& sealer);

// The store behind its lock, the runtime settings a save re-applies, and the window's placement.
HandlerContext store_context(QQuickWindow& window, MainWindow facade, StartedStores& stores,
                             std::shared_ptr<const SecretProtector> sealer,
                             std::shared_ptr<std::unique_ptr<CaptureRoad>> capture_slot);

// The home, history and snippets pages: their wiring holds the snippets store and the sources.
std::shared_ptr<PageWiring> start_pages(HandlerContext& context, StartedStores& stores, QQuickWindow& window,
                                        MainWindow facade, const AiWiring& ai,
                                        std::shared_ptr<SmartActionState> recommendation);

std::shared_ptr<const std::vector<std::string>> installed_font_families();

// The consent question, which a run on the home page waits on.
void start_ai_consent(HandlerContext& context, const AiWiring& ai, PageWiring& pages);

// The custom AI commands' editor and the home page's list of them.
void start_custom_ai(HandlerContext& context, const MacroDefinitionsAtStart& definitions,
                     const std::shared_ptr<PageWiring>& pages, MainWindow facade);

// What the resident parts give the settings: the update service and the global hotkeys.
void start_resident_services(HandlerContext& context, ResidentWiring& resident, MainWindow facade);

void start_autostart(HandlerContext& context, const std::string& executable_text);

void start_macro_settings(HandlerContext& context, MainWindow facade);

// The macro editor follows the reloadable runtime: a provider set up while the program runs is used at once.
void start_macro_editor(HandlerContext& context, const std::filesystem::path& data_folder, const AiWiring& ai,
                        MainWindow facade);

// The script runs' user interaction posts each ui.message request into `message_slot`; its driver shows it.
struct MacroRoad {
  std::shared_ptr<MacroMessageSlot> message_slot;
  std::shared_ptr<MacroWiring> macros;
};

MacroRoad start_macros(HandlerContext& context, PageWiring& pages, MainWindow facade, const StartupSettingsView& view,
                       const std::filesystem::path& program, const AiAtStart& ai, MacroDefinitionsAtStart definitions);

// A run on the home page waits on the approval dialog for a macro not approved yet.
void start_macro_approval(HandlerContext& context, PageWiring& pages);

// The AI settings section and its setup wizard; a transport that comes or goes reaches the pages.
void start_ai_settings(HandlerContext& context, const AiWiring& ai, const StartupSettingsView& view,
                       const std::shared_ptr<PageWiring>& pages, std::shared_ptr<SmartActionState> recommendation,
                       QQmlEngine& engine, ColorSchemeProvider& scheme_provider);

// New content the home page loads asks for its Smart Actions recommendation.
void start_smart_actions(PageWiring& pages, MainWindow facade, const HandlerContext& context);

// The general settings save's parts, once every runtime component a save re-applies is in the context.
void start_settings_save(HandlerContext& context);

}  // namespace rararodar
