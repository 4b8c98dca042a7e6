#pragma once

// The shared objects that the main window's handlers capture. Start-up makes it once, from the parts it
// made before; the handler table hands each handler exactly the members it uses, so the pages' own
// folders never see the context.

#include <QPointer>
#include <QQuickWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ai_consent/ai_consent_handlers.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/history_page/history_handlers.h"
#include "app/macro_editor/macro_approval_prompt.h"
#include "app/macro_editor/macro_editor_context.h"
#include "app/macro_settings/approval_list.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/snippets_page/snippet_handlers.h"
#include "app/update_page/update_operations.h"
#include "app/window/late_slots.h"
#include "app/window/runtime_components.h"
#include "app/wiring/page_wiring.h"
#include "common/named_mutex.h"
#include "platform/secret_sealing.h"
#include "runtime/lifecycle_gate.h"
#include "settings/settings_file.h"
#include "store/clipboard_temp_cache.h"

namespace rararodar {

// A callable that every context has: with no default of its own, a context made without it does not compile.
template <typename Signature>
struct Required {
  Required(std::function<Signature> callable) : function(std::move(callable)) {}
  std::function<Signature> function;
};

struct HandlerContext {
  QPointer<QQuickWindow> main_window;  // weak: the window owns the handlers
  std::thread::id ui_thread = std::this_thread::get_id();
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<NamedMutex<SettingsStore>> settings;  // lock "settings store"; none without a file
  std::shared_ptr<const SecretProtector> sealer;       // the protected settings fields
  // What a settings save moves; none: the general saves and the advanced-mode switch are refused.
  std::shared_ptr<const LiveSettingsTargets> live_settings;
  std::shared_ptr<HistoryHandlerContext> history;       // none: the history page's callbacks stay unbound
  std::shared_ptr<PageWiring> pages;                    // none: the home page's callbacks stay unbound
  std::shared_ptr<SnippetHandlerContext> snippets;      // none: the snippets page's callbacks stay unbound
  std::shared_ptr<const UpdateOperations> update;       // none: the update buttons stay unbound
  std::shared_ptr<const std::vector<std::string>> installed_font_families;  // none: the font filter stays unbound
  std::shared_ptr<MacroApprovalAdmin> macro_approvals;   // none: the approvals buttons stay unbound
  Required<void()> stop_macro_requests;                  // the emergency stop button
  // The advanced-mode switch's question; it answers later, from the event loop.
  Required<void(bool saved_enabled, std::function<void(bool ok)> answer)> confirm_advanced_mode;
  std::shared_ptr<MacroEditorContext> macro_editor;    // none: the macro editor's callbacks stay unbound
  std::shared_ptr<MacroApprovalPrompt> macro_approval;  // none: the approval dialog's callback stays unbound
  std::shared_ptr<AiSettingsContext> ai_settings;        // none: the AI settings callbacks stay unbound
  std::shared_ptr<AiConsentContext> ai_consent;         // none: the consent question's callbacks stay unbound
  std::shared_ptr<CustomAiCommandContext> custom_ai;    // none: the custom AI editor's save stays unbound
  // The general settings save's own parts, taken from the members above once they are all there.
  std::shared_ptr<const SettingsSaveServices> settings_save;  // none: the general settings saves stay unbound
  // The settings groups changed since the autosave last ran (palette_handlers.h): one for every road.
  std::shared_ptr<std::uint8_t> pending_settings_changes = std::make_shared<std::uint8_t>(0);
};

// Start-up makes the context last (app/startup/run_app.cpp), each member a part made before it, and still
// refuses one that came empty.
inline LateSlots late_slots(const HandlerContext& context) {
  return {{"context.live_settings", context.live_settings != nullptr},
          {"context.history", context.history != nullptr},
          {"context.pages", context.pages != nullptr},
          {"context.snippets", context.snippets != nullptr},
          {"context.update", context.update != nullptr},
          {"context.installed_font_families", context.installed_font_families != nullptr},
          {"context.macro_approvals", context.macro_approvals != nullptr},
          {"context.macro_editor", context.macro_editor != nullptr},
          {"context.macro_approval", context.macro_approval != nullptr},
          {"context.ai_settings", context.ai_settings != nullptr},
          {"context.ai_consent", context.ai_consent != nullptr},
          {"context.custom_ai", context.custom_ai != nullptr},
          {"context.settings_save", context.settings_save != nullptr}};
}

}  // namespace rararodar
