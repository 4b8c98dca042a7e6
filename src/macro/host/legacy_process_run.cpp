/*
 * Runs a macro definition made of a single process step and returns the program's standard output
 * as text. The run loads the definition, identifies the program file, picks the consent epoch,
 * builds the launch and process requests, has them authorized against the approval store and hands
 * the result to the broker host. Both requests describe the same launch, and the broker's receipt
 * is checked against the request that was authorized. Every failed stage ends the run with an
 * error code, so the broker is reached only after all the earlier checks have passed.
 */
#include "macro/host/legacy_process_run.h"

#include "common/clock.h"
#include "common/hex.h"
#include "common/random.h"
#include "common/utf.h"
#include "macro/trust/approval_store.h"
#include "macro/channel/broker_digest.h"
#include "macro/broker/brokered_run.h"
#include "platform/pinned_executable.h"

#include <algorithm>
#include <filesystem>

namespace rararodar {
namespace {

// Used when the step sets no timeout of its own.
constexpr uint64_t kDefaultTimeoutMs = 5'000;
// The most any broker request may capture; a larger limit would fail the request's own bounds.
constexpr uint64_t kCapturedBytes = 262'144;
constexpr uint64_t kMemoryLimit = 268'435'456;
// How long after its issue time a launch request stays within its deadline, in tick clock
// milliseconds.
constexpr uint64_t kLaunchWindowMs = 30'000;

std::unexpected<MacroErrorCode> fail(MacroErrorCode code) { return std::unexpected(code); }

// Returns null unless the source is the legacy step list with exactly one step. The pointer refers
// into the definition, which must outlive its use.
const StepWire* single_step(const InterpretedDefinition& definition) {
  const auto* legacy = std::get_if<LegacyStepsSource>(&definition.source);
  if (!legacy || legacy->steps.size() != 1) return nullptr;
  return &legacy->steps.front();
}

// Accepts exactly 32 hex digits, giving 16 bytes, and refuses a value whose bytes are all zero, so
// that such a value is never taken for an epoch.
std::optional<Bytes16> decode_hex128(std::string_view text) {
  if (!is_hex_text(text, 32)) return std::nullopt;
  const auto bytes = hex_decode(text);
  if (!bytes || bytes->size() != 16) return std::nullopt;
  Bytes16 out{};
  std::ranges::copy(*bytes, out.begin());
  if (std::ranges::all_of(out, [](std::byte b) { return b == std::byte{0}; })) return std::nullopt;
  return out;
}

}  // namespace

// Checks what can be known before the file is touched, so a step without captured output, or a
// definition with another output type, fails before any program is identified.
std::expected<std::string, MacroErrorCode> single_process_step_executable(const InterpretedDefinition& definition) {
  const StepWire* step = single_step(definition);
  if (!step || !step->capture_stdout || !step->executable || definition.output_type != "Text") {
    return fail(MacroErrorCode::ProcessBoundaryInvalid);
  }
  return *step->executable;
}

// Takes the nonce and issue time as arguments instead of drawing them itself, so equal inputs give
// an equal request. The advanced flag is copied as given; the run narrows it afterwards.
std::expected<LegacyLaunch, MacroErrorCode> build_process_launch_request(const InterpretedDefinition& definition,
                                                                         const ExecutableIdentity& executable,
                                                                         const Bytes16& consent_epoch,
                                                                         bool advanced_request, const Bytes16& nonce,
                                                                         uint64_t issued_ms) {
  const StepWire* step = single_step(definition);
  // The step must name the program by exactly the path it resolves to, and be nothing but a process step.
  if (!step || step->type != "Process" || step->executable != executable.final_path || step->method || step->url ||
      step->body_template) {
    // An unset executable fails here too, because an empty optional is unequal to any path.
    return fail(MacroErrorCode::ProcessBoundaryInvalid);
  }
  const uint64_t timeout = step->timeout_ms.value_or(kDefaultTimeoutMs);
  std::string folder =
      step->working_directory.value_or(std::filesystem::path(executable.final_path).parent_path().string());
  // Without a working directory the program's own folder is used, for example /usr/bin for
  // /usr/bin/sort. An empty result from either source becomes the root folder.
  if (folder.empty()) folder = "/";
  LegacyLaunch out;
  // A stream that is not captured gets a limit of 0 bytes. An empty list of exit codes means that
  // only 0 is accepted, not that every code is.
  out.request = ProcessRequest{executable, step->arguments, std::move(folder),
                               ProcessLimits{timeout, step->capture_stdout ? kCapturedBytes : 0,
                                             step->capture_stderr ? kCapturedBytes : 0, kMemoryLimit, timeout},
                               step->allowed_exit_codes.empty() ? std::set<int32_t>{0} : step->allowed_exit_codes};
  const auto hash = compute_definition_hash(definition);
  if (!hash) return fail(MacroErrorCode::DefinitionInvalid);
  out.definition_hash = *hash;
  // Keeps the deadline from wrapping round: an issue time less than 30,000 below the largest value
  // would give a deadline in the past.
  if (issued_ms > UINT64_MAX - kLaunchWindowMs) return fail(MacroErrorCode::AuthorizationInvalid);
  AdvancedLaunchRequest& launch = out.launch;
  launch.macro_id = definition.macro_id;
  launch.definition_hash = *hash;
  launch.consent_epoch = consent_epoch;
  launch.issued_ms = issued_ms;
  launch.deadline_ms = issued_ms + kLaunchWindowMs;
  launch.advanced_enabled = advanced_request;
  launch.launch_kind = definition.launch_kind;
  // The requested capability is set from the same definition value as the capability, so the two
  // agree in every request built here.
  launch.capability = launch.requested_capability = definition.runtime_capability;
  launch.nonce = nonce;
  return out;
}

std::expected<std::string, MacroErrorCode> run_legacy_process_definition(const RuntimeDefinitions& definitions,
                                                                         std::string_view macro_id,
                                                                         bool advanced_request,
                                                                         const LegacyRunLinks& links) {
  const auto entry = find_runtime_macro(definitions, macro_id);
  // The macro must be enabled in the runtime list and also, just below, in its own definition
  // file; the id in that file must match as well, so an entry pointing at another macro's file is
  // refused.
  if (!entry || !entry->enabled || entry->needs_review) return fail(MacroErrorCode::DefinitionInvalid);
  const auto definition = load_macro_definition_file(entry->definition_path);
  if (!definition || definition->macro_id != macro_id || !definition->is_enabled) {
    return fail(MacroErrorCode::DefinitionInvalid);
  }
  const auto path = single_process_step_executable(*definition);
  if (!path) return fail(path.error());
  // The path is resolved to a file identity once, and that one identity serves the request, the
  // authorization and the pinned list.
  const auto file = identify_executable_path(*path);
  if (!file) return fail(MacroErrorCode::ExecutableIdentityInvalid);
  const ExecutableIdentity executable = executable_identity_of(*file);

  const bool advanced = definition->launch_kind != LaunchKind::SafePinned;
  // Every kind but SafePinned runs under the advanced epoch from the links; a SafePinned one uses
  // the epoch stored with the definitions. The two are not substitutes for each other.
  const auto epoch = advanced ? links.advanced_epoch : decode_hex128(definitions.consent_epoch.value_or(std::string()));
  if (!epoch) return fail(MacroErrorCode::ConsentInvalid);
  Bytes16 nonce{};
  // A failed random fill or an all-zero nonce stops the run before a request is built.
  if (!fill_random(nonce) || std::ranges::all_of(nonce, [](std::byte b) { return b == std::byte{0}; })) {
    return fail(MacroErrorCode::AuthorizationInvalid);
  }
  auto built =
      build_process_launch_request(*definition, executable, *epoch, advanced_request, nonce, tick_count_now_ms());
  if (!built) return fail(built.error());
  // Opening is a script function only; a migrated step never opens.
  if (definition->launch_kind == LaunchKind::AdvancedOpen) return fail(MacroErrorCode::ProcessBoundaryInvalid);
  // An advanced kind needs both the caller's request and the program's switch; either alone is
  // refused.
  if (advanced && (!advanced_request || !links.advanced_switch)) return fail(MacroErrorCode::AdvancedDisabled);
  if (!definitions.approval_file) return fail(MacroErrorCode::ApprovalUnavailable);
  // Replaces the flag set by the builder, so a SafePinned launch asked for as advanced while the
  // switch is off goes out with it cleared.
  built->launch.advanced_enabled = advanced_request && links.advanced_switch;

  // One flag is shared by the registration and the broker launch, so a cancellation set through
  // the registered run reaches the broker. Registering comes before authorization and spawning, so
  // no advanced launch starts before its flag is registered.
  auto cancel = std::make_shared<CancelFlagByte>(0);
  if (advanced && links.register_advanced_run) {
    if (auto registered = links.register_advanced_run(cancel); !registered) return fail(registered.error());
  }
  const ApprovalCheck approvals =
      approval_store_check(ApprovalStore{*definitions.approval_file, links.approval_protector});
  const std::vector<ExecutableIdentity> pinned{executable};
  // SafePinned launches pass through the same authorization; what goes to the broker is its
  // result, not the request built above.
  const auto wire = authorize_advanced_launch(built->launch, built->request, executable, approvals, pinned);
  if (!wire) return fail(wire.error());
  if (!links.host) return fail(MacroErrorCode::ProcessUnavailable);
  const auto receipt = links.host->spawn_macro_broker(BrokerLaunchSpec{links.program, cancel}, *wire);
  if (!receipt) return fail(receipt.error());
  // Here a returned code means the receipt was refused; an empty result lets the output through.
  if (const auto code = check_execution_receipt(*receipt, wire->request)) return fail(*code);
  std::string text(reinterpret_cast<const char*>(receipt->stdout_data.data()), receipt->stdout_data.size());
  // Output must be nonempty UTF-8 without NUL bytes. It is returned as captured, including a final
  // line break.
  if (text.empty() || text.find('\0') != std::string::npos || !is_valid_utf8(text)) {
    return fail(MacroErrorCode::ProcessBoundaryInvalid);
  }
  return text;
}

}  // namespace rararodar
