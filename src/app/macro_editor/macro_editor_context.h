#pragma once

// The shared objects of the macro editor's handlers; made once at start-up and used on the UI thread,
// except by the AI drafting worker, which only reads the AI service.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/macro_editor/macro_run_port.h"
#include "app/window/late_slots.h"
#include "common/digest.h"
#include "common/named_mutex.h"
#include "macro/definitions/native_macro_store.h"
#include "transform/ai_service.h"
#include "ui/macro_page.h"

namespace rararodar {

using MacroAuthoringStore = NamedMutex<std::optional<NativeMacroStore>>;  // "macro authoring store"

struct MacroEditorContext {
  std::shared_ptr<MacroAuthoringStore> store;  // holds no store when opening it failed
  // Why the store could not be opened and where its files are; empty when it was opened.
  std::string store_problem;
  // Rebuilds the macro runtime from the stores after a change; false when the reload failed.
  std::function<bool()> reload_runtime = [] { return true; };
  // Rebuilds the macro rows of the settings page's macro list and the lists that show macros.
  std::function<void(MacroPage)> refresh_lists = [](MacroPage) {};
  std::shared_ptr<AiService> ai;            // none: AI drafting is unavailable
  // Whether `ai` has a provider to ask right now; empty: whenever there is one. The running program asks
  // its reloadable runtime, so a provider set up after start drafts at once.
  std::function<bool()> ai_ready;
  std::shared_ptr<MacroRunPort> runs;       // none: test runs and approvals are unavailable
  // Starts a worker thread; false when none could start (the work is dropped unrun).
  std::function<bool(std::move_only_function<void()>)> start_thread;
  // Hands a closure to the UI thread; false when the event loop cannot take it.
  std::function<bool(std::move_only_function<void()>)> post_to_ui;
  std::function<std::optional<std::string>()> new_definition_id;
  // The form of the last successful input check; a save must match it.
  std::optional<Sha256Digest> checked_form;
  // The name, description and script that the last applied AI draft replaced.
  struct ReplacedForm {
    std::string name;
    std::string description;
    std::string script;
  };
  std::optional<ReplacedForm> replaced_by_draft;
};

// The factory (app/macro_editor/macro_editor_wiring.h) fills these; start-up still refuses an empty one.
inline LateSlots late_slots(const MacroEditorContext& editor) {
  return {{"macro_editor.ai_ready", bool(editor.ai_ready)},
          {"macro_editor.start_thread", bool(editor.start_thread)},
          {"macro_editor.post_to_ui", bool(editor.post_to_ui)},
          {"macro_editor.new_definition_id", bool(editor.new_definition_id)}};
}

}  // namespace rararodar
