/*
 * Runs a stored macro by its id and gives back either its output text or a MacroErrorCode.
 * run_macro_definition finds the macro, loads and hashes its file and builds a snapshot of the
 * input; run_javascript_definition then settles consent and capabilities before it starts the
 * script. The definitions, the consent epoch and the list of advanced runs each have their own
 * lock, and the advanced switch is an atomic. A shared generation counter ties them to scripts
 * already running: replacing the definitions or stopping all runs raises it, and the next checked
 * host call of an older run is refused.
 */
#include "macro/runtime/macro_runtime.h"

#include "common/ascii.h"
#include "common/clock.h"
#include "common/hex.h"
#include "common/random.h"
#include "common/try.h"
#include "macro/definitions/capability_inference.h"
#include "macro/definitions/definition_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>

namespace rararodar {
namespace {

using E = MacroErrorCode;
// A script that names a host function outside this list is refused before it starts. The array
// size is written out, so a new name needs the count raised too; a count that is too high would
// leave empty names at the end.
constexpr std::array<std::string_view, 20> kKnownHostApiNames = {
    "clip.readText",   "clip.formats",   "clip.hasFormat",   "clip.readHtml",       "clip.readFilePaths",
    "clip.readImageFile", "clip.writeText", "clip.saveImage", "path.join",         "transform.run",
    "ai.prompt",       "browser.open",   "ui.message",       "ui.saveFile",         "ui.selectFolder",
    "fs.writeText",    "process.run",    "process.runAdvanced", "process.openAdvanced", "net.fetch"};

// These calls need either the advanced request with stored consent or a grant for the definition.
// process.run is not among them; it is turned away by ProcessServiceWithoutBroker instead.
bool is_consent_bound(std::string_view name) {
  return name == "net.fetch" || name == "process.runAdvanced" || name == "process.openAdvanced";
}
bool is_advanced_process(std::string_view name) {
  return name == "process.runAdvanced" || name == "process.openAdvanced";
}
// Loopback counts as network, so a script that reaches only the local machine still needs an
// authorized run.
bool is_network(Capability capability) {
  return capability == Capability::NetworkHttp || capability == Capability::NetworkLoopback;
}

bool all_zero(const Bytes16& bytes) {
  return std::ranges::all_of(bytes, [](std::byte b) { return b == std::byte{0}; });
}

// Accepts exactly 32 hex digits, which make 16 bytes. An all-zero value counts as no value, as it
// does for the instance id in the constructor.
std::optional<Bytes16> hex128(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  const auto bytes = hex_decode(text);
  if (!bytes || bytes->size() != 16) return std::nullopt;
  Bytes16 out{};
  std::ranges::copy(*bytes, out.begin());
  if (all_zero(out)) return std::nullopt;
  return out;
}

// Held open for the length of a run, so the run reads the files it checked.
class HeldFile {
 public:
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; links in
  // earlier directories are still followed. O_CLOEXEC keeps the descriptor out of programs started
  // during the run.
  explicit HeldFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)) {}
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] bool open() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Every process function is refused: the run uses process.run, which no stored macro may reach here.
class ProcessServiceWithoutBroker final : public ProcessService {
 public:
  explicit ProcessServiceWithoutBroker(std::shared_ptr<std::atomic<bool>> refused) : refused_(std::move(refused)) {}
  std::expected<std::optional<HostValue>, ProcessOpError> dispatch_process_host_operation(const HostOperation&,
                                                                                         MacroRunSnapshot&) override {
    // The flag is shared with the caller's notes, so the refusal can still be read after the run
    // has destroyed this service.
    refused_->store(true);
    return std::unexpected(ProcessOpError::NotAnswered);
  }

 private:
  std::shared_ptr<std::atomic<bool>> refused_;
};

// One input can have several kinds at once. The names are lower case while definitions write
// "FilePaths", so the caller must compare them without regard to case.
std::vector<std::string> input_kind_names(const ClipboardData& input) {
  const auto kinds = clipboard_data_kinds(input);
  std::vector<std::string> names;
  if (kinds.text) names.emplace_back("text");
  if (kinds.html) names.emplace_back("html");
  if (kinds.image) names.emplace_back("image");
  if (kinds.file_paths) names.emplace_back("filepaths");
  return names;
}

std::optional<std::string> html_fragment_text(const ClipboardData& input) {
  if (!input.html()) return std::nullopt;
  const auto& html = *input.html();
  // The first test keeps the length from going below zero, and the second, with the first, keeps
  // both offsets inside the document. Offsets 10 and 25 give 15 bytes; equal offsets give an empty
  // string, which differs from having no fragment.
  if (html.end_fragment() < html.start_fragment() || html.end_fragment() > html.document().size()) return std::nullopt;
  return html.document().substr(html.start_fragment(), html.end_fragment() - html.start_fragment());
}

// The main input type must also be in the list of accepted types, and all of them must be spelled
// exactly as here. An empty list is refused explicitly, as all_of would be true for it.
bool check_script_definition(const InterpretedDefinition& definition) {
  static const std::set<std::string, std::less<>> kInputTypes = {"Text", "Html", "Image", "FilePaths"};
  return definition.is_enabled && !definition.input_types.empty() &&
         definition.input_types.contains(definition.input_type) &&
         std::ranges::all_of(definition.input_types, [](const std::string& t) { return kInputTypes.contains(t); }) &&
         definition.output_type == "Text";
}

}  // namespace

// The mapping loses detail: RequestInvalid and EvaluationFailed both become
// ProcessBoundaryInvalid. With no default label, a compiler can warn when a new enumerator is not
// handled; the final return covers values outside the enumeration.
MacroErrorCode macro_error_of_script_error(ScriptErrorCode script_error) {
  switch (script_error) {
    case ScriptErrorCode::RequestInvalid: return E::ProcessBoundaryInvalid;
    case ScriptErrorCode::WorkerUnavailable: return E::ProcessUnavailable;
    case ScriptErrorCode::TimedOut: return E::ProcessTimedOut;
    case ScriptErrorCode::Cancelled: return E::ProcessCancelled;
    case ScriptErrorCode::EvaluationFailed: return E::ProcessBoundaryInvalid;
    case ScriptErrorCode::OutputTooLarge: return E::OutputLimitExceeded;
    case ScriptErrorCode::CleanupFailed: return E::JobCleanupFailed;
  }
  return E::ProcessUnavailable;
}

MacroDefinitionRuntime::MacroDefinitionRuntime(RuntimeDefinitions definitions, ScriptWorkerProgram program)
    : program_(std::move(program)), definitions_(std::move(definitions)) {
  Bytes16 id{};
  // If no random bytes can be had, the id stays empty, and a run that would fall back to it ends
  // with ConsentInvalid.
  if (fill_random(id) && !all_zero(id)) instance_id_ = id;
}

void MacroDefinitionRuntime::configure_advanced_mode(bool enabled, std::optional<Bytes16> epoch) {
  // Enabling without an epoch leaves the switch off. The epoch itself is stored in either case, so
  // having one does not mean that advanced mode is on.
  advanced_switch_.store(enabled && epoch.has_value());
  std::lock_guard lock(epoch_lock_);
  advanced_epoch_ = epoch;
}

std::expected<RuntimeDefinitions, MacroErrorCode> MacroDefinitionRuntime::definitions() const {
  // Returns a copy made under the shared lock, so a later replacement does not change what the
  // caller holds.
  std::shared_lock lock(definitions_lock_);
  return definitions_;
}

void MacroDefinitionRuntime::set_advanced_mode(bool on, std::optional<Bytes16> epoch, bool stop_advanced_runs) {
  // The switch changes before the runs are stopped. When it goes off, a run that registers too
  // late to be found by the stop sees the switch off in register_advanced_run.
  configure_advanced_mode(on, epoch);
  if (stop_advanced_runs) stop_all_macro_runs();
}

void MacroDefinitionRuntime::set_grants_file(DefinitionGrantsFile file) { grants_file_ = std::move(file); }

void MacroDefinitionRuntime::replace_runtime_definitions(RuntimeDefinitions definitions) {
  {
    std::unique_lock lock(definitions_lock_);
    definitions_ = std::move(definitions);
  }
  // A script already running works from its own copy of the old definition. This makes its next
  // checked host call fail, but a script without host calls runs to its end.
  generation_->fetch_add(1);
}

void MacroDefinitionRuntime::stop_all_macro_runs() {
  // The counter affects all runs that make host calls, while the cancel flags below reach only
  // registered advanced runs.
  generation_->fetch_add(1);
  std::lock_guard lock(advanced_runs_lock_);
  // One pass both cancels the live runs and drops entries whose run has ended. The flags of live
  // runs stay listed.
  std::erase_if(advanced_runs_, [](const std::weak_ptr<CancelFlagByte>& run) {
    const auto flag = run.lock();
    if (flag) flag->store(1);
    return !flag;
  });
}

std::optional<Bytes16> MacroDefinitionRuntime::advanced_consent_epoch() const {
  std::lock_guard lock(epoch_lock_);
  return advanced_epoch_;
}

// Adds the run's flag to the list that stop_all_macro_runs walks. The switch is read before and
// after: if it goes off between the first read and the push, a stop may already have passed over
// the list, so the second read cancels the run here.
std::expected<void, MacroErrorCode> MacroDefinitionRuntime::register_advanced_run(const RunCancelFlag& cancel) {
  constexpr auto kAdvancedDisabled = std::unexpected(MacroErrorCode::AdvancedDisabled);
  if (!advanced_switch_.load()) return kAdvancedDisabled;
  {
    std::lock_guard lock(advanced_runs_lock_);
    std::erase_if(advanced_runs_, [](const std::weak_ptr<CancelFlagByte>& run) { return run.expired(); });
    // The list holds weak pointers, so it does not keep the flag of a finished run alive; expired
    // ones are cleared on the next registration.
    advanced_runs_.push_back(cancel);
  }
  if (advanced_switch_.load()) return {};
  cancel->store(1);
  return kAdvancedDisabled;
}

std::expected<std::string, MacroErrorCode> MacroDefinitionRuntime::run_macro_definition(std::string_view macro_id,
                                                                              const ClipboardData& input,
                                                                              bool advanced_request,
                                                                              RunCancelFlag cancel,
                                                                              const MacroRunNotes& notes) {
  std::filesystem::path definition_path;
  std::filesystem::path document_path;
  {
    std::shared_lock lock(definitions_lock_);
    const auto found = definitions_.macros.find(macro_id);
    // An unknown, a disabled and an unreviewed macro all give the same error. The paths are copied
    // out because the iterator may not be used once the lock is released.
    if (found == definitions_.macros.end() || !found->second.enabled || found->second.needs_review) {
      return std::unexpected(E::DefinitionInvalid);
    }
    definition_path = found->second.definition_path;
    // Only a macro the runtime document lists depends on it; the native store's macros (named at start-up)
    // run while there is no document at all.
    if (!found->second.display_name) document_path = definitions_.source;
  }
  std::optional<HeldFile> held_document;
  if (!document_path.empty()) {
    held_document.emplace(document_path);
    if (!held_document->open()) return std::unexpected(E::DefinitionInvalid);
  }
  const HeldFile held_definition(definition_path);
  if (!held_definition.open()) return std::unexpected(E::DefinitionInvalid);

  const auto definition = load_macro_definition_file(definition_path);
  if (!definition) return std::unexpected(E::DefinitionInvalid);
  const auto hash = compute_definition_hash(*definition);
  if (!hash) return std::unexpected(E::DefinitionInvalid);
  // The file must carry the id that was asked for, so a path that leads to another macro's
  // definition does not run under this id.
  if (definition->macro_id != macro_id) return std::unexpected(E::DefinitionInvalid);

  // Input without text, such as an image alone, goes on with an empty string.
  const std::string text = input.text().value_or(std::string());
  // Step macros leave here. Their runner gets only the id, the text and the advanced flag, so the
  // kind check, the snapshot, the cancel flag and the notes apply to scripts alone.
  if (std::holds_alternative<LegacyStepsSource>(definition->source)) {
    if (!legacy_runner_) return std::unexpected(E::ProcessUnavailable);
    return legacy_runner_(macro_id, text, advanced_request);
  }

  auto kinds = input_kind_names(input);
  // One shared kind is enough: a definition that accepts Text and Html runs on input that has only
  // text.
  const bool kind_matches = std::ranges::any_of(definition->input_types, [&](const std::string& wanted) {
    return std::ranges::any_of(kinds, [&](const std::string& have) { return equals_ignoring_ascii_case(wanted, have); });
  });
  if (!kind_matches) return std::unexpected(E::DefinitionInvalid);
  auto snapshot = new_macro_run_snapshot(text, std::move(kinds), html_fragment_text(input), input.file_paths());
  if (!snapshot) return std::unexpected(E::ProcessBoundaryInvalid);
  if (input.image()) *snapshot = set_run_snapshot_image(std::move(*snapshot), input.image());
  return run_javascript_definition(*definition, *hash, text, advanced_request, std::move(*snapshot), std::move(cancel),
                                   notes);
}

std::expected<Bytes16, MacroErrorCode> MacroDefinitionRuntime::run_consent_epoch(const InterpretedDefinition& definition,
                                                                       bool uses_consent_bound) const {
  // Runs that use consent-bound calls, or whose launch kind is not SafePinned, must have the
  // advanced consent epoch and get no fallback.
  if (uses_consent_bound || definition.launch_kind != LaunchKind::SafePinned) {
    const auto epoch = advanced_consent_epoch();
    if (!epoch) return std::unexpected(E::ConsentInvalid);
    return *epoch;
  }
  std::optional<Bytes16> stored;
  {
    std::shared_lock lock(definitions_lock_);
    if (definitions_.consent_epoch) stored = hex128(*definitions_.consent_epoch);
  }
  if (stored) return *stored;
  // The instance id lasts as long as this object, so without a stored epoch the value differs from
  // one start of the program to the next.
  if (instance_id_) return *instance_id_;
  return std::unexpected(E::ConsentInvalid);
}

std::expected<std::string, MacroErrorCode> MacroDefinitionRuntime::run_javascript_definition(
    const InterpretedDefinition& definition, std::string_view definition_hash, std::string_view input_text,
    bool advanced_request, std::optional<MacroRunSnapshot> snapshot, RunCancelFlag cancel, const MacroRunNotes& notes) {
  const auto* source = std::get_if<JavaScriptSource>(&definition.source);
  if (source == nullptr || !check_script_definition(definition)) return std::unexpected(E::DefinitionInvalid);
  const auto analysis = infer_script_capabilities(source->script);
  if (!analysis) return std::unexpected(E::DefinitionInvalid);
  const auto& names = analysis->host_api_names;
  const bool uses_consent_bound = std::ranges::any_of(names, [](const std::string& n) { return is_consent_bound(n); });
  const bool uses_advanced_process =
      std::ranges::any_of(names, [](const std::string& n) { return is_advanced_process(n); });

  // The UI's advanced flag only asks: it counts when advanced macros are on and the consent is stored.
  bool authorized = advanced_request && advanced_switch_.load() && advanced_consent_epoch().has_value();
  // Without the advanced request a stored grant can still authorize the run. The lookup takes the
  // macro id, the definition hash and the current epoch together, so it asks about this exact
  // definition under the present consent. An unreadable grants file is reported apart from a
  // missing grant.
  if (uses_consent_bound && !authorized) {
    if (!advanced_switch_.load()) return std::unexpected(E::AdvancedDisabled);
    const auto epoch = advanced_consent_epoch();
    if (!epoch) return std::unexpected(E::ConsentInvalid);
    if (!grants_file_) return std::unexpected(E::ApprovalUnavailable);
    switch (has_definition_grant(*grants_file_, definition.macro_id, definition_hash, hex_encode_lower(*epoch))) {
      case GrantLookup::Unreadable: return std::unexpected(E::ApprovalUnavailable);
      case GrantLookup::Absent: return std::unexpected(E::ApprovalRejected);
      case GrantLookup::Granted: authorized = true; break;
    }
  }
  // What the script was found to use must be a subset of what the definition declares; declaring
  // more than is used is accepted.
  for (const auto capability : analysis->capabilities) {
    if (!definition.declared_capabilities.contains(capability)) return std::unexpected(E::AuthorizationInvalid);
  }
  // Network capabilities need authorization even if the scan found no consent-bound name.
  if (!authorized && std::ranges::any_of(analysis->capabilities, is_network)) {
    return std::unexpected(E::AdvancedDisabled);
  }
  const auto epoch = RARARODAR_TRY(run_consent_epoch(definition, uses_consent_bound));
  // From here on the flag is never null, which register_advanced_run relies on when it stores to
  // it.
  if (!cancel) cancel = std::make_shared<CancelFlagByte>(0);

  std::expected<std::string, ScriptErrorCode> result;
  // A script that names no host function gets neither a binding nor services.
  if (names.empty()) {
    result = run_plain_macro_script(program_, source->script, std::string(input_text), kScriptRunTimeout, cancel,
                                    notes.host_call_refused);
  } else {
    for (const auto& name : names) {
      if (std::ranges::find(kKnownHostApiNames, name) == kKnownHostApiNames.end()) {
        return std::unexpected(E::AuthorizationInvalid);
      }
    }
    const std::string epoch_text = hex_encode_lower(epoch);
    HostBinding binding{.definition_hash = std::string(definition_hash),
                        .consent_epoch = epoch_text,
                        .declared_capabilities = {},
                        .deadline_monotonic_ms = tick_count_now_ms() + 30000};
    // These names are permitted without any declared capability.
    std::set<std::string, std::less<>> permitted = {"browser.open", "path.join", "env.desktop"};
    for (const auto capability : definition.declared_capabilities) {
      const std::string name(capability_name(capability));
      binding.declared_capabilities.insert(name);
      // The network is reachable only from an authorized run, whatever the script hides from the scan.
      if (!is_network(capability) || authorized) permitted.insert(name);
    }
    ScriptRunServices services;
    // The closure owns copies of the hash, the epoch text and the permitted names, as it is called
    // while the script runs. It shares only the generation counter: if that was 7 here and a
    // replacement makes it 8, the next call is refused with MacMismatch, before the name is looked
    // at.
    services.host_api_check = [hash = std::string(definition_hash), epoch_text, generation = generation_,
                               at_start = generation_->load(),
                               permitted = std::move(permitted)](const HostBinding& b,
                                                                 std::string_view name) -> HostCallAuthorization {
      if (b.definition_hash != hash || b.consent_epoch != epoch_text || generation->load() != at_start) {
        return std::unexpected(HostCallRefusal::MacMismatch);
      }
      if (!permitted.contains(name)) return std::unexpected(HostCallRefusal::CapabilityMissing);
      return {};
    };
    services.capability_refused = notes.host_call_refused;
    services.failure_reason = notes.failure_reason;
    services.failure_subject = notes.failure_subject;
    services.withheld_prompt_bytes = notes.withheld_prompt_bytes;
    services.ai = ai_;
    services.ui = ui_;
    // An unauthorized run is given no fetch service, in addition to the missing network permission
    // above.
    if (authorized) services.fetch = fetch_;
    const bool uses_process = std::ranges::any_of(names, [](const std::string& n) { return n.starts_with("process."); });
    if (uses_advanced_process) {
      // Registration comes before the process service is made, so a stop can already reach the
      // cancel flag when the factory receives its ticket.
      if (!authorized || !register_advanced_run(cancel)) return std::unexpected(E::AdvancedDisabled);
      if (process_factory_) {
        services.process = process_factory_(AdvancedRunTicket{definition.macro_id, std::string(definition_hash),
                                                              epoch, cancel, generation_, generation_->load()});
      }
    } else if (uses_process) {
      services.process = std::make_unique<ProcessServiceWithoutBroker>(notes.process_run_refused);
    }
    if (file_factory_) services.files = file_factory_();
    // The binding and the services are moved away here and may not be used afterwards. A caller
    // that passed no snapshot gets one built from the text alone.
    result = run_macro_script(program_, source->script, std::string(input_text), kScriptRunTimeout, cancel,
                              std::move(binding),
                              snapshot ? std::move(*snapshot) : new_text_input_snapshot(std::string(input_text)),
                              std::move(services));
  }
  if (!result) return std::unexpected(macro_error_of_script_error(result.error()));
  // A script must produce at least one byte and no NUL, so an empty result is an error and not an
  // empty success.
  if (result->empty() || result->find('\0') != std::string::npos) return std::unexpected(E::ProcessBoundaryInvalid);
  return std::move(*result);
}

}  // namespace rararodar
