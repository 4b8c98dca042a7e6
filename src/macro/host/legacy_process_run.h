#pragma once

// Runs a migrated definition whose one step starts a program: the program's standard output is the macro's
// output. The step is turned into a process request and run by the broker: a sandboxed one needs no
// approval, an advanced one only runs under an approval the user gave before this run, which a run never
// writes itself.

#include "macro/host/broker_process_service.h"
#include "macro/definitions/definition_v2.h"
#include "macro/definitions/runtime_definitions.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The path of the definition's single process step's program; the step must capture its output and the
// definition's output must be text.
[[nodiscard]] std::expected<std::string, MacroErrorCode> single_process_step_executable(
    const InterpretedDefinition& definition);

struct LegacyLaunch {
  ProcessRequest request;
  std::string definition_hash;
  AdvancedLaunchRequest launch;
};

// Checks the step and builds what the broker is asked to run. `issued_ms` is on the tick clock.
[[nodiscard]] std::expected<LegacyLaunch, MacroErrorCode> build_process_launch_request(
    const InterpretedDefinition& definition, const ExecutableIdentity& executable, const Bytes16& consent_epoch,
    bool advanced_request, const Bytes16& nonce, uint64_t issued_ms);

struct LegacyRunLinks {
  std::filesystem::path program;  // the running executable, started in broker mode
  std::shared_ptr<MacroBrokerHost> host;
  bool advanced_switch = false;
  std::optional<Bytes16> advanced_epoch;
  std::shared_ptr<const SecretProtector> approval_protector;
  // 255 when the run may go on; registered runs are cancelled when advanced mode changes.
  std::function<std::expected<void, MacroErrorCode>(const RunCancelFlag&)> register_advanced_run;
};

[[nodiscard]] std::expected<std::string, MacroErrorCode> run_legacy_process_definition(
    const RuntimeDefinitions& definitions, std::string_view macro_id, bool advanced_request,
    const LegacyRunLinks& links);

}  // namespace rararodar
