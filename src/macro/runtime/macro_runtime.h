#pragma once

// The main process's one entry to stored macros: every definition run, stop and definitions reload passes
// through the shared MacroDefinitionRuntime. A run blocks its (non-UI) thread until the script worker has ended.

#include "clipboard/clipboard_data.h"
#include "macro/channel/broker_packet.h"
#include "macro/trust/definition_grants.h"
#include "macro/definitions/definition_v2.h"
#include "macro/host/advanced_run_ticket.h"
#include "macro/host/macro_approval_runtime.h"
#include "macro/channel/macro_error_code.h"
#include "macro/definitions/runtime_definitions.h"
#include "macro/channel/script_run_services.h"
#include "macro/channel/script_worker_frames.h"
#include "macro/script_worker/script_worker_launch.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Made once per run; none gives a run whose file operations fail.
using FileServiceFactory = std::function<std::unique_ptr<MacroFileService>()>;
// Runs a legacy definition made of one process step: (macro id, input text, advanced request).
using LegacyProcessRunner =
    std::function<std::expected<std::string, MacroErrorCode>(std::string_view, std::string_view, bool)>;

// What a failed run knows beyond its code, which the user is told: a host call that the run's check
// refused (a capability the run does not hold), and a process.run, which a stored macro cannot make at all
// (it has no broker; only the advanced process functions run, through the sandboxed one).
struct MacroRunNotes {
  std::shared_ptr<std::atomic<bool>> host_call_refused = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> process_run_refused = std::make_shared<std::atomic<bool>>(false);
  // The `HostFailureReason` of the host operation that ended the run, when it knew one.
  std::shared_ptr<std::atomic<uint8_t>> failure_reason = std::make_shared<std::atomic<uint8_t>>(0);
  std::shared_ptr<std::string> failure_subject = std::make_shared<std::string>();
  std::shared_ptr<std::atomic<uint64_t>> withheld_prompt_bytes = std::make_shared<std::atomic<uint64_t>>(0);
};

class MacroDefinitionRuntime final : public MacroRuntimeState {
 public:
  // Generation 1, advanced switch off, no consent epoch, no runs, no grants file, no services.
  explicit MacroDefinitionRuntime(RuntimeDefinitions definitions, ScriptWorkerProgram program);

  // Start-up only.
  void configure_advanced_mode(bool enabled, std::optional<Bytes16> epoch);
  void set_ai_service(std::shared_ptr<AiTextService> service) { ai_ = std::move(service); }
  void set_ui_service(std::shared_ptr<MacroUiService> service) { ui_ = std::move(service); }
  void set_fetch_service(std::shared_ptr<MacroFetchService> service) { fetch_ = std::move(service); }
  void set_grants_file(DefinitionGrantsFile file);
  void set_process_service_factory(ProcessServiceFactory factory) { process_factory_ = std::move(factory); }
  void set_file_service_factory(FileServiceFactory factory) { file_factory_ = std::move(factory); }
  void set_legacy_process_runner(LegacyProcessRunner runner) { legacy_runner_ = std::move(runner); }

  // Every earlier run's later host calls fail.
  void replace_runtime_definitions(RuntimeDefinitions definitions);
  // Every earlier run's later host calls fail; registered advanced runs are cancelled at once.
  void stop_all_macro_runs() override;
  [[nodiscard]] std::optional<Bytes16> advanced_consent_epoch() const override;
  [[nodiscard]] bool advanced_switch() const override { return advanced_switch_.load(); }
  [[nodiscard]] std::expected<RuntimeDefinitions, MacroErrorCode> definitions() const override;
  void set_advanced_mode(bool on, std::optional<Bytes16> epoch, bool stop_advanced_runs) override;
  // AdvancedDisabled when advanced macros are off (the flag is then raised).
  [[nodiscard]] std::expected<void, MacroErrorCode> register_advanced_run(const RunCancelFlag& cancel);
  [[nodiscard]] uint64_t generation() const { return generation_->load(); }

  // Runs the stored macro `macro_id` on `input`; `advanced_request` only asks (the mode "Advanced" with the
  // UI's confirmation). `cancel`, when given, stops the run when raised from another thread.
  [[nodiscard]] std::expected<std::string, MacroErrorCode> run_macro_definition(std::string_view macro_id,
                                                                                const ClipboardData& input,
                                                                                bool advanced_request,
                                                                                RunCancelFlag cancel = nullptr,
                                                                                const MacroRunNotes& notes = {});

  // Runs an already interpreted JavaScript definition (a test run of an unsaved draft, or a definition the
  // caller has loaded) on a text input under the same rules as a stored one.
  [[nodiscard]] std::expected<std::string, MacroErrorCode> run_javascript_definition(
      const InterpretedDefinition& definition, std::string_view definition_hash, std::string_view input_text,
      bool advanced_request, std::optional<MacroRunSnapshot> snapshot, RunCancelFlag cancel = nullptr,
      const MacroRunNotes& notes = {});

 private:
  [[nodiscard]] std::expected<Bytes16, MacroErrorCode> run_consent_epoch(const InterpretedDefinition& definition,
                                                                         bool uses_consent_bound) const;

  ScriptWorkerProgram program_;
  mutable std::shared_mutex definitions_lock_;
  RuntimeDefinitions definitions_;
  std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(1);
  std::atomic<bool> advanced_switch_{false};
  mutable std::mutex epoch_lock_;
  std::optional<Bytes16> advanced_epoch_;
  std::mutex advanced_runs_lock_;
  std::vector<std::weak_ptr<CancelFlagByte>> advanced_runs_;
  std::optional<DefinitionGrantsFile> grants_file_;  // its own lock guards the file
  std::optional<Bytes16> instance_id_;
  std::shared_ptr<AiTextService> ai_;
  std::shared_ptr<MacroUiService> ui_;
  std::shared_ptr<MacroFetchService> fetch_;
  ProcessServiceFactory process_factory_;
  FileServiceFactory file_factory_;
  LegacyProcessRunner legacy_runner_;
};

// The run's outcome code as the macro layer reports it.
[[nodiscard]] MacroErrorCode macro_error_of_script_error(ScriptErrorCode script_error);

}  // namespace rararodar
