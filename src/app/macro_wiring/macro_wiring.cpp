/*
 * Builds the program's one macro runtime and lets the transformation worker, the macro editor and
 * the settings page share it. start() loads the definitions, gives the runtime its services, then
 * lays the approvals and the run tracking over it. Transformation runs go through run_counted,
 * whose ticket and cancel flag tie each run to the stop calls. reload() swaps in newly composed
 * definitions while the services set at start stay in place. The remaining functions turn the
 * runtime's state and errors into lists, formats and outcome codes.
 */
#include "app/macro_wiring/macro_wiring.h"

#include "app/macro_settings/macro_list.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "macro/host/ai_text_service.h"
#include "macro/host/broker_process_service.h"
#include "macro/host/desktop_macro_ui_service.h"
#include "macro/host/fetch_confirmation.h"
#include "macro/host/legacy_process_run.h"
#include "macro/trust/macro_fetch_service.h"
#include "macro/host/macro_file_service.h"
#include "macro/definitions/definition_v2.h"
#include "macro/definitions/native_macro_store.h"
#include "macro/definitions/store_path_utilities.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace rararodar {
namespace {

std::vector<NativeMacroEntry> native_entries_of(const std::optional<NativeMacroStore>& store) {
  return store ? store->list() : std::vector<NativeMacroEntry>{};
}

// None when the definitions cannot be had or name no approval file. It reads the runtime's current
// definitions on each call, so a reload that changes the file path is followed.
std::optional<ApprovalStore> approval_store_of(const MacroDefinitionRuntime& runtime,
                                               const std::shared_ptr<const SecretProtector>& protector) {
  const auto definitions = runtime.definitions();
  if (!definitions || !definitions->approval_file) return std::nullopt;
  return ApprovalStore{*definitions->approval_file, protector};
}

class WiredTransformationMacros final : public MacroRuntime {
 public:
  explicit WiredTransformationMacros(std::shared_ptr<MacroWiring> wiring) : wiring_(std::move(wiring)) {}

  // Asks the approvals whether the macro needs one; an error there means it cannot run. Only
  // AdvancedDisabled is told apart, the rest become Other. In the success result Other is just a
  // filler, and the last value says whether an approval must come first.
  Runnable check_macro_runnable(std::string_view macro_definition_id) override {
    const auto required = wiring_->approvals()->macro_requires_approval(macro_definition_id);
    if (!required) {
      return {false,
              required.error() == MacroErrorCode::AdvancedDisabled ? MacroRefusal::AdvancedModeOff : MacroRefusal::Other,
              false};
    }
    return {true, MacroRefusal::Other, *required};
  }

  RunResult run_macro_definition(std::string_view macro_definition_id, const ClipboardData& input,
                                 bool /*from_host*/) override {
    // A transformation run never asks for advanced launches; those need the user's confirmation.
    const MacroRunNotes notes;
    auto output = wiring_->run_counted(macro_definition_id, input, false, notes);
    if (!output) {
      // The notes are const but hold pointers, so the run could fill in the reason and the subject
      // behind them. They are read only after the run has returned.
      ErrorCode error{std::string(transformation_macro_failure_code(output.error(), notes)), *notes.failure_subject};
      // Only a missing AI consent carries the purpose and the size: a prompt withheld at 1200
      // bytes gives consent_bytes 1200.
      if (error.code == AI_CONSENT_REQUIRED) {
        error.consent_purpose = std::string(kMacroAiPromptPurpose);
        error.consent_bytes = notes.withheld_prompt_bytes->load();
      }
      return error;
    }
    return OutputText{std::move(*output)};
  }

 private:
  std::shared_ptr<MacroWiring> wiring_;
};

class RuntimeMacroApprovals final : public MacroApprovalAdmin {
 public:
  explicit RuntimeMacroApprovals(std::shared_ptr<MacroApprovalRuntime> approvals) : approvals_(std::move(approvals)) {}

  std::expected<std::vector<ApprovalListing>, ApprovalStoreUnavailable> list() override {
    auto entries = approvals_->list_macro_approvals();
    if (!entries) return std::unexpected(ApprovalStoreUnavailable{});
    std::vector<ApprovalListing> listing;
    listing.reserve(entries->size());
    for (auto& entry : *entries) {
      // The strings can be moved out because the entries are this call's own. The expiry is capped
      // at INT64_MAX before the cast so that a huge value does not turn negative.
      listing.push_back({std::move(entry.macro_id), std::move(entry.definition_hash), std::move(entry.capability),
                         std::move(entry.launch_kind),
                         static_cast<int64_t>(std::min<uint64_t>(entry.expires_at_ms, INT64_MAX))});
    }
    return listing;
  }
  bool revoke_definition(std::string_view macro_id) override {
    return approvals_->revoke_definition_scopes(trim_unicode_whitespace(macro_id)).has_value();
  }
  bool revoke_all() override { return approvals_->revoke_all_macro_approvals().has_value(); }

 private:
  std::shared_ptr<MacroApprovalRuntime> approvals_;
};

}  // namespace

// The order matters: the definitions come first, the runtime is made from them, and the advanced
// mode needs the runtime to find the approval file. The approvals come after the grants file is
// settled, since both must use the same one.
std::shared_ptr<MacroWiring> MacroWiring::start(MacroWiringParts parts) {
  // make_shared cannot reach the private constructor, so the object is made with new.
  std::shared_ptr<MacroWiring> wiring(new MacroWiring());
  wiring->parts_ = std::move(parts);
  MacroWiringParts& p = wiring->parts_;
  // Definitions handed in are moved, not loaded a second time, and the emptied optional is then
  // reset so that start_ is the one holder.
  wiring->start_ = p.definitions ? std::move(*p.definitions) : load_macro_definitions_at_start(p.settings_path);
  p.definitions.reset();
  // The custom AI store has one owner: its editor's, or, with no editor, the wiring's own.
  if (!p.custom_ai) p.custom_ai = make_custom_ai_command_context(wiring->start_, nullptr, nullptr)->state;
  // This must follow the fallback above, which is built from start_ while it still has the store.
  // From here on reload() reads the commands through parts_.custom_ai alone.
  wiring->start_.custom_ai_store.reset();
  wiring->native_macros_ = native_entries_of(wiring->start_.native_store);

  wiring->runtime_ = std::make_shared<MacroDefinitionRuntime>(wiring->start_.definitions, ScriptWorkerProgram{p.program});
  MacroDefinitionRuntime& runtime = *wiring->runtime_;
  // The switch and the identity are given together; the identity is passed on even when the mode
  // starts off.
  runtime.configure_advanced_mode(
      advanced_mode_at_start(p.advanced_consented, p.consent_identity, approval_store_of(runtime, p.protector),
                             system_unix_now_ms()),
      p.consent_identity);
  const std::filesystem::path data_folder = p.settings_path.parent_path();
  std::optional<DefinitionGrantsFile> grants;
  // A settings path without a folder, such as a bare settings.json, has an empty parent. No grants
  // file is set then, instead of one relative to the working directory.
  if (!data_folder.empty()) grants = DefinitionGrantsFile{data_folder / kDefinitionGrantsFileName, p.protector};
  if (grants) runtime.set_grants_file(*grants);
  runtime.set_ui_service(std::make_shared<DesktopMacroUiService>(p.shell, p.message_slot));
  if (p.ai) runtime.set_ai_service(std::make_shared<RuntimeAiTextService>(p.ai));
  std::shared_ptr<MacroFetchService> network =
      p.network ? p.network : std::make_shared<NetworkMacroFetchService>(system_macro_fetcher());
  // The allow-list wraps whichever network was chosen above, so a network passed in through the
  // parts is held to the user's destinations too.
  runtime.set_fetch_service(std::make_shared<AllowListedMacroFetchService>(
      p.destinations, std::move(network), MessageSlotFetchConfirmation(p.message_slot)));
  runtime.set_file_service_factory([] { return new_local_macro_file_service(); });
  // The runtime outlives every run it starts: the wiring holds it for the program's life.
  MacroDefinitionRuntime* held = wiring->runtime_.get();
  // One broker host for the program: script runs' process calls and migrated process steps alike.
  auto broker_host = std::make_shared<MacroBrokerHost>();
  // The runtime keeps this callback, so it captures a plain pointer: a shared_ptr would make the
  // runtime own itself and never be freed.
  runtime.set_legacy_process_runner([held, broker_host, program = p.program, protector = p.protector](
                                        std::string_view macro_id, std::string_view, bool advanced_request)
                                        -> std::expected<std::string, MacroErrorCode> {
    // The switch, epoch and definitions as they stand when the step runs, not as they were at start.
    const auto definitions = RARARODAR_TRY(held->definitions());
    const LegacyRunLinks links{
        .program = program,
        .host = broker_host,
        .advanced_switch = held->advanced_switch(),
        .advanced_epoch = held->advanced_consent_epoch(),
        .approval_protector = protector,
        .register_advanced_run = [held](const RunCancelFlag& cancel) { return held->register_advanced_run(cancel); },
    };
    return run_legacy_process_definition(definitions, macro_id, advanced_request, links);
  });
  // The switch, the epoch and the approval store are passed as functions, so the process service
  // gets their values at the time it asks. Copies taken here would miss a later change of the
  // advanced mode or a reload.
  runtime.set_process_service_factory(broker_process_service_factory(BrokerProcessLinks{
      .program = p.program,
      .host = broker_host,
      .advanced_enabled = [held] { return held->advanced_switch(); },
      .current_epoch = [held] { return held->advanced_consent_epoch(); },
      .approval_store = [held, protector = p.protector] { return approval_store_of(*held, protector); },
  }));
  // Works on the same runtime and the same optional grants file as set above. A second runtime
  // here would leave revocations without effect on the runs in progress.
  wiring->approvals_ = std::make_shared<MacroApprovalRuntime>(runtime, grants, p.protector);
  wiring->interaction_ = std::make_shared<MacroInteractionControl>(std::make_shared<std::atomic<bool>>(false));
  wiring->interaction_->attach_message_slot(p.message_slot);
  return wiring;
}

// The ticket lives until the function returns, which is what keeps the run counted through every
// exit path. The cancel flag is shared by the ticket and the runtime, so a stop through either
// side is seen by the check after the run.
std::expected<std::string, MacroErrorCode> MacroWiring::run_counted(std::string_view macro_id,
                                                                    const ClipboardData& input, bool advanced,
                                                                    const MacroRunNotes& notes) {
  const RunCancelFlag cancel = std::make_shared<CancelFlagByte>(0);
  MacroInteractionControl::RunTicket ticket(*interaction_, cancel);
  // Checked after the ticket is taken: a stop that began before it waits for this run or refused it.
  if (interaction_->stopping()) return std::unexpected(MacroErrorCode::ProcessCancelled);
  auto output = runtime_->run_macro_definition(macro_id, input, advanced, cancel, notes);
  // A stopped run ended for the stop, whatever its last call made of it; and a stop that came while the last
  // answer was on its way leaves the macro's result unused.
  if (is_cancel_flag_set(*cancel)) return std::unexpected(MacroErrorCode::ProcessCancelled);
  return output;
}

// Both calls are needed: the runtime stops its runs, and the interaction control cancels those
// holding a ticket. The stopping state that run_counted checks is left to stop_interaction.
void MacroWiring::emergency_stop() {
  runtime_->stop_all_macro_runs();
  interaction_->cancel_runs();
}

bool MacroWiring::stop_interaction(std::chrono::milliseconds limit) {
  // One deadline covers both waits. With a limit of 2000 ms and runs that take 1500 ms to end, the
  // dialogs get the remaining 500 ms.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (parts_.shell) parts_.shell->set_stopping();
  runtime_->stop_all_macro_runs();
  const bool runs_ended = interaction_->stop(limit);
  bool dialogs_closed = true;
  if (parts_.shell) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // If the runs used up the whole limit, the remainder can be negative; it is raised to zero so
    // the shell is still asked to stop.
    dialogs_closed = parts_.shell->stop_and_wait(std::max(left, std::chrono::milliseconds(0)));
  }
  // With no shell there are no dialogs to wait for, and the runs alone decide.
  return runs_ended && dialogs_closed;
}

// Every step that can fail comes before the replacement, so a false leaves the runtime and
// native_macros_ as they were. Only the native store is read again from disk; start_.loaded is
// still what the start-up read.
bool MacroWiring::reload() {
  if (!start_.macro_runtime_enabled) return false;
  // A store that no longer loads fails the reload: composing without it would drop every native macro.
  auto native = NativeMacroStore::load(parts_.settings_path.parent_path());
  if (!native) return false;
  // Called under the macro editor's "macro authoring store" lock; "custom AI store" comes after it.
  auto custom_ai = parts_.custom_ai->try_lock_tolerant();
  if (!custom_ai) return false;
  // This refers into the locked state, so the guard custom_ai must live until composing is done.
  const std::optional<CustomAiCommandStore>& commands = (*custom_ai)->store;
  auto composed = compose_runtime_definitions(start_.loaded, commands ? &*commands : nullptr, &*native);
  if (!composed) return false;
  runtime_->replace_runtime_definitions(std::move(*composed));
  // Updated only after the runtime has the new definitions, so the list does not name macros from
  // a refused reload.
  native_macros_ = native->list();
  return true;
}

// When the runtime cannot give its definitions, the result is an empty set, which callers show as
// no macros.
RuntimeDefinitions MacroWiring::definitions() const {
  auto current = runtime_->definitions();
  return current ? std::move(*current) : RuntimeDefinitions{};
}

// Native macros go in first and win: an id already present is not replaced from the runtime
// document. Formats are sets, so an entry listing the same input type twice yields it once.
MacroFormats MacroWiring::macro_formats() const {
  MacroFormats formats;
  for (const NativeMacroEntry& entry : native_macros_) {
    formats[entry.id] = std::set<std::string, std::less<>>(entry.input_types.begin(), entry.input_types.end());
  }
  // A runnable macro of the runtime document takes what its definition file says; the run checks it again.
  for (const auto& [id, macro] : definitions().macros) {
    if (macro.display_name || !macro.enabled || macro.needs_review || formats.contains(id)) continue;
    // Reads one file from disk for each macro that gets this far, on every call. A file that does
    // not load, is disabled or carries another id is left out without failing the rest.
    const auto definition = load_macro_definition_file(macro.definition_path);
    if (!definition || definition->macro_id != id || !definition->is_enabled) continue;
    formats[id] = std::set<std::string, std::less<>>(definition->input_types.begin(), definition->input_types.end());
  }
  return formats;
}

// The callbacks hold the wiring by shared_ptr, so it lives at least as long as the editor context
// that keeps them.
void connect_macro_editor(MacroEditorContext& editor, const std::shared_ptr<MacroWiring>& wiring,
                          std::shared_ptr<TransformationRegistry> registry,
                          ApprovalRuntimeRunPort::TestRunStarter start_run) {
  editor.runs = std::make_shared<ApprovalRuntimeRunPort>(wiring->runtime(), wiring->approvals(), std::move(start_run));
  // Called under the editor's store lock: the reload reads the store's file, not the locked store.
  editor.reload_runtime = [wiring, registry] {
    const bool reloaded = wiring->reload();
    // Runs after a failed reload too; the native formats are then those of the previous list.
    if (registry) registry->set_macro_formats(wiring->macro_formats());
    return reloaded;
  };
  editor.refresh_lists = [wiring](MacroPage macro_page) {
    refresh_macro_list(macro_page, wiring->definitions(), wiring->native_macros());
  };
}

// The first match wins, from the closest reason to the general text. For example,
// ProcessUnavailable with process_run_refused set and the reason NetworkUnavailable gives
// MACRO_PROCESS_RUN_REFUSED, because the flags are tested before the switch.
std::string_view transformation_macro_failure_code(MacroErrorCode code, const MacroRunNotes& notes) {
  const auto reason = static_cast<HostFailureReason>(notes.failure_reason->load());
  // PathRefused counts only together with ProcessBoundaryInvalid; with another code it falls
  // through to the general text.
  if (code == MacroErrorCode::ProcessBoundaryInvalid && reason == HostFailureReason::PathRefused) {
    return MACRO_PATH_REFUSED;
  }
  // Both end the launch before it is authorized; the run asks for a new approval.
  if (reason == HostFailureReason::ApprovalFileDamaged) return MACRO_APPROVAL_FILE_DAMAGED;
  if (reason == HostFailureReason::ProgramChanged) return MACRO_PROGRAM_CHANGED;
  if (code == MacroErrorCode::ProcessUnavailable) {
    // Must stay ahead of the two flags: run_macro_definition adds the consent details only when it
    // gets this code.
    if (reason == HostFailureReason::AiConsentRequired) return AI_CONSENT_REQUIRED;
    if (notes.process_run_refused->load()) return MACRO_PROCESS_RUN_REFUSED;
    if (notes.host_call_refused->load()) return MACRO_HOST_CALL_REFUSED;
    switch (reason) {
      case HostFailureReason::NoDesktopOpener: return MACRO_BROWSER_UNAVAILABLE;
      case HostFailureReason::DestinationNotAllowed: return MACRO_FETCH_DESTINATION_REFUSED;
      case HostFailureReason::AddressRefused: return MACRO_FETCH_ADDRESS_REFUSED;
      case HostFailureReason::ResponseRefused: return MACRO_FETCH_RESPONSE_REFUSED;
      case HostFailureReason::NetworkUnavailable: return MACRO_FETCH_UNREACHABLE;
      case HostFailureReason::ProgramNotFound: return MACRO_PROGRAM_NOT_FOUND;
      case HostFailureReason::TransformationNotFound: return MACRO_TRANSFORMATION_NOT_FOUND;
      case HostFailureReason::NoDesktopHandler: return MACRO_OPEN_NO_HANDLER;
      case HostFailureReason::FolderClosed: return MACRO_FOLDER_CLOSED;
      case HostFailureReason::ProgramCannotStart: return MACRO_PROGRAM_CANNOT_START;
      case HostFailureReason::ProgramPlaceRefused: return MACRO_PROGRAM_PLACE_REFUSED;
      // These have no code of their own here: they were answered above or take the general text.
      // Naming them in place of a default lets the compiler point out a new reason that is not
      // handled.
      case HostFailureReason::ApprovalFileDamaged:
      case HostFailureReason::ProgramChanged:
      case HostFailureReason::PathRefused:
      case HostFailureReason::AiConsentRequired:
      case HostFailureReason::None: break;
    }
  }
  return macro_error_text(code);
}

std::shared_ptr<MacroRuntime> transformation_macros(std::shared_ptr<MacroWiring> wiring) {
  return std::make_shared<WiredTransformationMacros>(std::move(wiring));
}

// Disabled macros and those needing review are listed too, with their state beside them. A macro
// without a recorded name gets an empty one.
std::vector<RuntimeMacroListEntry> macro_list_entries(const RuntimeDefinitions& definitions) {
  std::vector<RuntimeMacroListEntry> entries;
  for (const auto& [id, macro] : definitions.macros) {
    entries.push_back({id, macro.display_name.value_or(std::string()), macro.enabled, macro.needs_review});
  }
  return entries;
}

std::shared_ptr<MacroApprovalAdmin> runtime_macro_approvals(std::shared_ptr<MacroApprovalRuntime> approvals) {
  return std::make_shared<RuntimeMacroApprovals>(std::move(approvals));
}

bool advanced_mode_at_start(bool consented, std::optional<Bytes16> consent_identity,
                            std::optional<ApprovalStore> approvals, std::optional<uint64_t> now_ms) {
  if (!consented || !consent_identity) return false;
  // A consent whose approvals were switched off is spent: the mode needs a new one.
  if (approvals && now_ms) return !approval_epoch_matches(*approvals, *consent_identity, *now_ms);
  // Without an approval store or a clock reading, the stored consent alone decides.
  return true;
}

bool apply_saved_advanced_mode(MacroWiring& wiring, bool on, std::optional<Bytes16> consent_identity) {
  // The identity is dropped when switching off, so the caller may pass the stored one either way.
  return wiring.approvals()->apply_advanced_mode(on, on ? consent_identity : std::nullopt).has_value();
}

}  // namespace rararodar
