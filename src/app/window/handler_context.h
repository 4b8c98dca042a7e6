#pragma once

// The shared objects that the main window's handlers capture. Start-up fills what exists; a handler
// takes new references to exactly the members it uses.

#include <QPointer>
#include <QQuickWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/window/runtime_components.h"
#include "common/named_mutex.h"
#include "platform/secret_sealing.h"
#include "runtime/lifecycle_gate.h"
#include "settings/settings_file.h"
#include "store/clipboard_temp_cache.h"

namespace rararodar {

struct AiConsentContext;
struct CustomAiCommandContext;
struct AiSettingsContext;
struct HistoryHandlerContext;
class MacroApprovalAdmin;
class MacroApprovalPrompt;
struct MacroEditorContext;
class PageWiring;
struct SnippetHandlerContext;
struct UpdateOperations;

struct HandlerContext {
  QPointer<QQuickWindow> main_window;  // weak: the window owns the handlers
  std::thread::id ui_thread = std::this_thread::get_id();
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<NamedMutex<SettingsStore>> settings;  // lock "settings store"; none without a file
  std::shared_ptr<ClipboardTempCache> temp_cache;
  RuntimeSettingsState runtime;                        // what a settings save re-applies
  std::shared_ptr<const SecretProtector> sealer;       // the protected settings fields
  std::function<void(double width, double height)> place_main_window;
  std::shared_ptr<HistoryHandlerContext> history;       // none: the history page's callbacks stay unbound
  std::shared_ptr<PageWiring> pages;                    // none: the home page's callbacks stay unbound
  std::shared_ptr<SnippetHandlerContext> snippets;      // none: the snippets page's callbacks stay unbound
  std::shared_ptr<const UpdateOperations> update;       // none: the update buttons stay unbound
  std::shared_ptr<const std::vector<std::string>> installed_font_families;  // none: the font filter stays unbound
  std::shared_ptr<MacroApprovalAdmin> macro_approvals;   // none: the approvals buttons stay unbound
  std::function<void()> stop_macro_requests;             // none: the emergency stop button stays unbound
  std::function<bool(bool saved_enabled)> confirm_advanced_mode;  // none: the advanced-mode button stays unbound
  std::shared_ptr<MacroEditorContext> macro_editor;    // none: the macro editor's callbacks stay unbound
  std::shared_ptr<MacroApprovalPrompt> macro_approval;  // none: the approval dialog's callback stays unbound
  std::shared_ptr<AiSettingsContext> ai_settings;        // none: the AI settings callbacks stay unbound
  std::shared_ptr<AiConsentContext> ai_consent;         // none: the consent question's callbacks stay unbound
  std::shared_ptr<CustomAiCommandContext> custom_ai;    // none: the custom AI editor's save stays unbound
  // The settings groups changed since the autosave last ran (palette_handlers.h): one for every road.
  std::shared_ptr<std::uint8_t> pending_settings_changes = std::make_shared<std::uint8_t>(0);
};

}  // namespace rararodar
