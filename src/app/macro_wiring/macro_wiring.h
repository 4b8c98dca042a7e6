#pragma once

// The running program's macro runtime: the stored definitions loaded at start-up, the one runtime that runs
// them, the approvals over that same runtime (the only writer of the grants file), and the seams the
// transformation worker, the macro editor and the settings page reach them through.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/macro_editor/approval_runtime_run_port.h"
#include "app/macro_editor/macro_editor_context.h"
#include "app/macro_settings/approval_list.h"
#include "common/json.h"
#include "macro/trust/allowed_destinations.h"
#include "macro/definitions/definitions_startup.h"
#include "macro/host/macro_approval_runtime.h"
#include "macro/trust/macro_fetch.h"
#include "macro/host/macro_interaction.h"
#include "macro/runtime/macro_runtime.h"
#include "services/transformation_worker.h"
#include "transform/ai_service.h"
#include "transform/transformation_registry.h"
#include "ui/transformation_list.h"

namespace rararodar {

class SecretProtector;

struct MacroWiringParts {
  std::filesystem::path settings_path;  // the data folder is its parent
  std::filesystem::path program;        // the running executable, started as script worker and broker
  // The settings' advanced macro switch is on and a global consent is stored with it.
  bool advanced_consented = false;
  // The identity of that stored consent: the consent epoch advanced macros run under.
  std::optional<Bytes16> consent_identity;
  std::shared_ptr<const SecretProtector> protector;
  std::shared_ptr<MacroMessageSlot> message_slot;  // where ui.message requests wait for the message window
  std::shared_ptr<ShellDialogPort> shell;          // none: file dialogs and browser opens fail
  std::shared_ptr<AiService> ai;                   // the reloadable service; none: ai.* calls fail
  // The user's allowed network destinations as they stand when a fetch is made.
  std::function<std::vector<AllowedDestination>()> destinations = [] { return std::vector<AllowedDestination>{}; };
  // The network behind the allow-list; the system's by default.
  std::shared_ptr<MacroFetchService> network;
  // What the start-up loaded once; none: the wiring loads it.
  std::optional<MacroDefinitionsAtStart> definitions;
  // The custom AI commands' one store, written by their editor, which every reload composes from; none: the
  // wiring keeps the loaded store as its own.
  std::shared_ptr<NamedMutex<CustomAiCommandState>> custom_ai;
};

class MacroWiring {
 public:
  static std::shared_ptr<MacroWiring> start(MacroWiringParts parts);

  MacroDefinitionRuntime& runtime() { return *runtime_; }
  // A run counted until it ends, so the program's end can wait for it; refused once the end has begun.
  [[nodiscard]] std::expected<std::string, MacroErrorCode> run_counted(std::string_view macro_id,
                                                                       const ClipboardData& input, bool advanced,
                                                                       const MacroRunNotes& notes = {});
  // The user's emergency stop: every run in progress is cancelled, the dialogs and messages they wait on
  // close, and none of them goes on to publish or do anything more. Runs started afterwards are not affected.
  void emergency_stop();
  // The program's end: the runs and their advanced launches are told to stop, a waiting message is released,
  // open dialogs are closed; waits up to `limit` and gives true when nothing is left running.
  [[nodiscard]] bool stop_interaction(std::chrono::milliseconds limit);
  const std::shared_ptr<MacroApprovalRuntime>& approvals() const { return approvals_; }
  // The message that says why macros are off for this run; empty when they are on.
  const std::string& disabled_message() const { return start_.macro_runtime_message; }
  bool macros_enabled() const { return start_.macro_runtime_enabled; }

  // Re-reads the native macro store from disk and replaces the runtime's definitions, composed with the
  // custom AI store as it stands; false when they were refused (the runtime keeps the previous ones).
  [[nodiscard]] bool reload();
  // The current runtime definitions and native macros, as the settings table shows them.
  RuntimeDefinitions definitions() const;
  const std::vector<NativeMacroEntry>& native_macros() const { return native_macros_; }
  // Each native macro's id to the formats it takes, for the transformation registry.
  MacroFormats macro_formats() const;

 private:
  MacroWiring() = default;

  MacroWiringParts parts_;
  MacroDefinitionsAtStart start_;
  std::vector<NativeMacroEntry> native_macros_;
  std::shared_ptr<MacroDefinitionRuntime> runtime_;
  std::shared_ptr<MacroApprovalRuntime> approvals_;
  std::shared_ptr<MacroInteractionControl> interaction_;
};

// The macro editor's seams over the runtime: test runs through `start_run`, approvals through the wiring's
// approval runtime, reloads from the store on disk (the registry learns the new formats), and the settings
// macro table refreshed from the reloaded definitions.
void connect_macro_editor(MacroEditorContext& editor, const std::shared_ptr<MacroWiring>& wiring,
                          std::shared_ptr<TransformationRegistry> registry,
                          ApprovalRuntimeRunPort::TestRunStarter start_run);

// The outcome code a failed transformation run of a macro reports: the macro error code's text, or a
// closer code when the run ended because the script called what it may not.
std::string_view transformation_macro_failure_code(MacroErrorCode code, const MacroRunNotes& notes);

// What the transformation worker's "Macro::" plans run through: the approval question first, then the run.
std::shared_ptr<MacroRuntime> transformation_macros(std::shared_ptr<MacroWiring> wiring);

// The runtime's macros as the transformation list shows them, named as the store recorded them.
std::vector<RuntimeMacroListEntry> macro_list_entries(const RuntimeDefinitions& definitions);

// The settings page's approvals list over the approval runtime, so revocations also stop the runs.
std::shared_ptr<MacroApprovalAdmin> runtime_macro_approvals(std::shared_ptr<MacroApprovalRuntime> approvals);

// The advanced mode a run starts with: on only while the switch and its consent are stored, and the
// approvals of that consent were not switched off (`now_ms` none: not checked).
[[nodiscard]] bool advanced_mode_at_start(bool consented, std::optional<Bytes16> consent_identity,
                                          std::optional<ApprovalStore> approvals, std::optional<uint64_t> now_ms);

// A saved change of the advanced switch reaching the runtime: on under `consent_identity`, off voiding
// the grants and stopping the advanced runs. False when the runtime refused.
[[nodiscard]] bool apply_saved_advanced_mode(MacroWiring& wiring, bool on, std::optional<Bytes16> consent_identity);

}  // namespace rararodar
