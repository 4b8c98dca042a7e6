/*
 * Runs or opens a program for one macro run after tying it to an approval.
 * dispatch_process_host_operation locates the target; run_advanced_process then sends an
 * authorized request to the broker host, while open_advanced_target starts its command through
 * `start_detached`. Both call pin_target first and authorize later, which records and checks the
 * approval and asks ApprovalGate whether generation, epoch and pinned program still hold. Failures
 * travel as MacroErrorCode; a more exact cause is kept beside it in `named_failure_` and
 * `failure_subject_`, which each dispatch clears at its start.
 */
#include "macro/host/broker_process_service.h"

#include "common/clock.h"
#include "common/json.h"
#include "common/random.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"
#include "macro/channel/broker_digest.h"
#include "macro/broker/brokered_run.h"
#include "macro/host/launch_approval_record.h"
#include "macro/host/macro_approval_runtime.h"
#include "macro/channel/process_request_bounds.h"
#include "platform/pinned_executable.h"
#include "platform/program_places.h"
#include "platform/program_start_check.h"
#include "platform/sandboxed_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <filesystem>

namespace rararodar {
namespace {

// 34 characters; the identity hashes it with its terminating zero byte.
constexpr std::string_view kOpenIdentityTag = "rararodar-macro-process-open-id-v1";
static_assert(kOpenIdentityTag.size() == 34);

constexpr uint64_t kOutputLimit = 262'144;
constexpr uint64_t kMemoryLimit = 268'435'456;
// Milliseconds. Caps the time between issue and deadline of an authorization, and serves as the
// timeout in the request made for an open.
constexpr uint64_t kLongestWindow = 30'000;
// The desktop's handler reports a document it has nothing to open with at once; one that keeps running has
// handed the document over.
constexpr std::chrono::milliseconds kDesktopHandlerExitWait{1500};

std::unexpected<MacroErrorCode> fail(MacroErrorCode code) { return std::unexpected(code); }

// Drops empty and "." components, so "/a//b/./c/" gives a, b, c. ".." is kept as it stands, so
// "/a/../b" and "/b" count as different. The views point into `path`, which must outlive them.
std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const auto part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

bool is_absolute_without_nul(std::string_view path) { return path.starts_with('/') && !contains_nul_byte(path); }

// The path may differ in spelling; volume, file id and content hash must match exactly. A file
// replaced under the same path is therefore another executable.
bool same_executable(const ExecutableIdentity& a, const ExecutableIdentity& b) {
  return a.volume_serial == b.volume_serial && same_file_path(a.final_path, b.final_path) && a.file_id == b.file_id &&
         a.sha256 == b.sha256;
}

bool nonzero(const Bytes16& bytes) {
  return std::ranges::any_of(bytes, [](std::byte b) { return b != std::byte{0}; });
}

// Keeps cancellation and timeout apart and folds every other code into Failed. A cause that must
// reach the caller more exactly goes through fail_named.
std::unexpected<ProcessOpError> service_error(MacroErrorCode code) {
  switch (code) {
    case MacroErrorCode::ProcessCancelled: return std::unexpected(ProcessOpError::Cancelled);
    case MacroErrorCode::ProcessTimedOut: return std::unexpected(ProcessOpError::TimedOut);
    default: return std::unexpected(ProcessOpError::Failed);
  }
}


std::string subject_of(std::initializer_list<std::string_view> parts) {
  std::string subject;
  for (const auto part : parts) {
    // Adds the separator between parts, not before the first or after the last.
    if (!subject.empty()) subject.push_back(kSubjectPartSeparator);
    subject += part;
  }
  return subject;
}

std::string_view place_fault_text(ProgramPlaceFault fault) {
  switch (fault) {
    case ProgramPlaceFault::FolderWritableByOthers: return "他のユーザーも書き込めるフォルダーです";
    case ProgramPlaceFault::FolderOfAnotherUser: return "別のユーザーのフォルダーです";
    case ProgramPlaceFault::FileWritableByOthers: return "他のユーザーも書き換えられるファイルです";
    case ProgramPlaceFault::FileOfAnotherUser: return "別のユーザーのファイルです";
  }
  return {};
}

bool is_scheme_character(char c) {
  // The cast is needed because isalnum is undefined for negative values, which a plain char above
  // 0x7F may have.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

}  // namespace

// Decides whether a target goes to the desktop handler as a URL or is treated as a program or file
// path.
bool is_desktop_url(std::string_view target) {
  const size_t colon = target.find(':');
  // A one-letter scheme is refused, so "C:x" is no URL, and so is a scheme with nothing after it,
  // such as "https:".
  if (colon == std::string_view::npos || colon < 2 || colon + 1 == target.size()) return false;
  if (std::isalpha(static_cast<unsigned char>(target.front())) == 0) return false;
  if (!std::ranges::all_of(target.substr(0, colon), is_scheme_character)) return false;
  // White space and control characters are refused anywhere in the target; bytes above 0x7F are
  // let through.
  if (std::ranges::any_of(target, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return false;
  }
  std::string scheme(target.substr(0, colon));
  std::ranges::transform(scheme, scheme.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  return scheme != "file";
}

bool same_file_path(std::string_view a, std::string_view b) {
  // An absolute and a relative path never name the same file.
  return a.starts_with('/') == b.starts_with('/') && path_components(a) == path_components(b);
}

// Compares the executables with same_executable, so two spellings of one path do not break a
// pinned approval.
bool approval_probe_equals(const ApprovalProbe& a, const ApprovalProbe& b) {
  return a.macro_id == b.macro_id && a.definition_hash == b.definition_hash &&
         same_executable(a.executable, b.executable) && a.consent_epoch == b.consent_epoch &&
         a.approval_contract_version == b.approval_contract_version && a.launch_kind == b.launch_kind &&
         a.capability == b.capability;
}

// Hashes the tag, a zero byte and a JSON array. Target "/bin/a" with arguments x and y gives
// ["/bin/a",["x","y"]] after the zero. The quoting keeps one argument "x,y" distinct from the two
// arguments x and y.
std::string process_open_request_identity(std::string_view target, const std::vector<std::string>& arguments) {
  std::string text(kOpenIdentityTag);
  text.push_back('\0');
  text.push_back('[');
  append_json_string(text, target);
  text += ",[";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i) text.push_back(',');
    append_json_string(text, arguments[i]);
  }
  text += "]]";
  return sha256_text(text);
}

// Uses the folder the macro named, or else the parent of the target: "/usr/bin/tool" gives
// "/usr/bin". Whether the folder exists is not looked at here.
std::optional<std::string> resolve_process_working_directory(const std::optional<std::string>& working_directory,
                                                             std::string_view target) {
  std::string path;
  if (working_directory) {
    // Trimming serves the blank test alone; the folder is used with its white space as given.
    if (trim_unicode_whitespace(*working_directory).empty()) return std::nullopt;
    path = *working_directory;
  } else {
    const std::string parent = std::filesystem::path(target).parent_path().string();
    // A bare name has an empty parent and "/" is its own parent; neither gives a folder to run in.
    if (parent.empty() || parent == target) return std::nullopt;
    path = parent;
  }
  if (!is_absolute_without_nul(path)) return std::nullopt;
  return path;
}

ApprovalGate::ApprovalGate(std::string macro_id, std::string definition_hash,
                           std::shared_ptr<const std::atomic<uint64_t>> generation, uint64_t generation_at_start,
                           CurrentEpoch current_epoch)
    : macro_id_(std::move(macro_id)),
      definition_hash_(std::move(definition_hash)),
      generation_(std::move(generation)),
      generation_at_start_(generation_at_start),
      current_epoch_(std::move(current_epoch)) {}

// The shared generation must still be the one the run started with, so any change to it ends the
// run's approval. The epoch is fetched anew on each call, and having none refuses.
bool ApprovalGate::still_valid(const ApprovalProbe& probe, std::optional<uint64_t> generation) const {
  const uint64_t shared = generation_->load();
  if (shared != generation_at_start_ || (generation && *generation != shared)) return false;
  const auto epoch = current_epoch_();
  if (probe.macro_id != macro_id_ || probe.definition_hash != definition_hash_ || !epoch ||
      probe.consent_epoch != *epoch) {
    return false;
  }
  // Before the first pin there is nothing to compare with; afterwards the probe must be the pinned
  // one.
  return !pinned_ || approval_probe_equals(*pinned_, probe);
}

// Binds the gate to one program and launch kind. A later pin passes through the same check, so
// another program, or an open after a run, is refused. The returned generation equals the shared
// value just compared.
std::expected<uint64_t, MacroErrorCode> ApprovalGate::pin(const ApprovalProbe& probe) {
  if (!still_valid(probe, std::nullopt)) return fail(MacroErrorCode::ApprovalRejected);
  pinned_ = probe;
  return generation_at_start_;
}

// Besides the gate's own state, this checks that the wire about to be sent describes what the
// probe stands for, including the executable in the request.
bool ApprovalGate::check_launch(const ApprovalProbe& probe, uint64_t generation, const ExecutionWire& wire) const {
  if (!still_valid(probe, generation)) return false;
  const BrokerEnvelope& envelope = wire.envelope;
  return envelope.definition_hash == probe.definition_hash && envelope.consent_epoch == probe.consent_epoch &&
         envelope.launch_kind == probe.launch_kind && envelope.capability == probe.capability &&
         same_executable(wire.request.executable, probe.executable) && envelope.request_hash.size() >= 7 &&
         envelope.request_hash.starts_with("sha256:");
}

// An open does not go through the broker, so the identity of the request stands in for the wire
// here.
bool ApprovalGate::check_open(const ApprovalProbe& probe, uint64_t generation,
                              std::string_view request_identity) const {
  return still_valid(probe, generation) && request_identity.size() >= 7 && request_identity.starts_with("sha256:");
}

// The returned function owns its copy of the store and loads it again on each query, so changes to
// the approvals take effect without building a new check.
ApprovalCheck approval_store_check(ApprovalStore store) {
  return [store = std::move(store)](const ApprovalQuery& query) -> std::expected<bool, MacroErrorCode> {
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 gives a negative count, which the cast below would turn into a huge
    // time.
    if (now.count() < 0) return fail(MacroErrorCode::ApprovalUnavailable);
    const auto loaded = load_approval_store(store, static_cast<uint64_t>(now.count()));
    if (!loaded) {
      // No store file means nothing is approved, an ordinary "no". Any other failure leaves the
      // answer unknown and is passed on as an error.
      return loaded.error() == ApprovalStoreError::NotFound ? std::expected<bool, MacroErrorCode>(false)
                                                            : fail(MacroErrorCode::ApprovalUnavailable);
    }
    return approval_matches(*loaded, query);
  };
}

// Checks the request's bounds, then the launch's own fields, then the permission, and builds the
// wire last, so a refusal at any step yields no envelope.
std::expected<ExecutionWire, MacroErrorCode> authorize_advanced_launch(const AdvancedLaunchRequest& launch,
                                                                       const ProcessRequest& request,
                                                                       const ExecutableIdentity& approved_identity,
                                                                       const ApprovalCheck& approvals,
                                                                       std::span<const ExecutableIdentity> pinned) {
  if (auto bounds = check_process_request(request); !bounds) return fail(bounds.error());
  // The deadline must lie after the issue time by at most 30,000 ms: issued at 1,000, a deadline
  // of 31,000 passes and 31,001 does not. The last condition keeps the sum for the execution
  // deadline below from overflowing.
  if (launch.macro_id.empty() || launch.capability != capability_of(launch.launch_kind) ||
      launch.capability != launch.requested_capability || !nonzero(launch.nonce) ||
      !(launch.issued_ms < launch.deadline_ms && launch.deadline_ms - launch.issued_ms <= kLongestWindow) ||
      launch.issued_ms > UINT64_MAX - request.limits.timeout_ms) {
    return fail(MacroErrorCode::AuthorizationInvalid);
  }
  // A pinned launch needs its executable in `pinned` and no approval; other kinds need the
  // advanced setting and a matching approval.
  if (launch.launch_kind == LaunchKind::SafePinned) {
    const auto is_request = [&](const ExecutableIdentity& p) { return same_executable(p, request.executable); };
    if (std::ranges::none_of(pinned, is_request)) return fail(MacroErrorCode::ExecutableNotPinned);
  } else {
    if (!launch.advanced_enabled) return fail(MacroErrorCode::AdvancedDisabled);
    // Asks about `approved_identity`, not the request's executable. The two differ when a document
    // is opened: the approval names the document, the request the desktop handler.
    const ApprovalQuery query{launch.macro_id,    launch.definition_hash, approved_identity, launch.consent_epoch, 1,
                              launch.launch_kind, launch.capability};
    const auto approved = approvals(query);
    if (!approved) return fail(approved.error());
    if (!*approved) return fail(MacroErrorCode::ApprovalRejected);
  }
  // Taken over the launch kind and the complete request, which ties the envelope to exactly this
  // request.
  const auto request_hash = canonical_request_digest(launch.launch_kind, request);
  if (!request_hash) return fail(request_hash.error());
  ExecutionWire wire;
  wire.request = request;
  wire.envelope.definition_hash = launch.definition_hash;
  wire.envelope.request_hash = *request_hash;
  wire.envelope.capability = launch.capability;
  wire.envelope.launch_kind = launch.launch_kind;
  wire.envelope.consent_epoch = launch.consent_epoch;
  wire.envelope.nonce = launch.nonce;
  wire.envelope.expires_at_monotonic_ms = launch.deadline_ms;
  // The earlier of the two ends applies. Issued at 1,000 with a deadline of 31,000, a timeout of
  // 5,000 gives 6,000; a timeout reaching past 31,000 gives 31,000.
  wire.envelope.execution_deadline_monotonic_ms =
      std::min(launch.deadline_ms, launch.issued_ms + request.limits.timeout_ms);
  wire.security = security_policy_for(launch.launch_kind);
  return wire;
}

BrokerProcessService::BrokerProcessService(const AdvancedRunTicket& ticket, ApprovalGate::CurrentEpoch current_epoch,
                                           BrokerProcessSetup setup)
    : macro_id_(ticket.macro_id),
      definition_hash_(ticket.definition_hash),
      consent_epoch_(ticket.consent_epoch),
      gate_(ticket.macro_id, ticket.definition_hash, ticket.generation, ticket.generation_at_start,
            std::move(current_epoch)),
      setup_(std::move(setup)) {
  // A ticket without a cancel flag leaves the one from the setup in place.
  if (ticket.cancel) setup_.broker.cancel = ticket.cancel;
}

// Shared by runs and opens; `open_identity` is set for opens and selects which gate check applies
// at the end.
std::expected<ExecutionWire, MacroErrorCode> BrokerProcessService::authorize(
    const ApprovalProbe& probe, uint64_t generation, const ProcessRequest& request,
    const std::optional<std::string>& open_identity) {
  const uint64_t now = tick_count_now_ms();
  // The setup can shorten the window but not lengthen it beyond the limit
  // authorize_advanced_launch enforces.
  const uint64_t window = std::min(setup_.window_ms, kLongestWindow);
  // Keeps `now + window` from wrapping round to a deadline in the past.
  if (now > UINT64_MAX - window) return fail(MacroErrorCode::AuthorizationInvalid);
  AdvancedLaunchRequest launch;
  launch.macro_id = macro_id_;
  launch.definition_hash = definition_hash_;
  launch.consent_epoch = consent_epoch_;
  launch.issued_ms = now;
  launch.deadline_ms = now + window;
  // An unset callback counts as the setting being off.
  launch.advanced_enabled = setup_.advanced_enabled && setup_.advanced_enabled();
  launch.launch_kind = probe.launch_kind;
  launch.capability = launch.requested_capability = probe.capability;
  // A nonce of zeros would be refused by authorize_advanced_launch as an invalid authorization;
  // caught here, it is reported as the process service being unavailable.
  if (!fill_random(launch.nonce) || !nonzero(launch.nonce)) return fail(MacroErrorCode::ProcessUnavailable);
  // Recording comes before authorize_advanced_launch queries the approvals, so that query can find
  // what was recorded here. A failure to record stops the launch.
  if (launch.advanced_enabled && setup_.record_approval) {
    const ApprovalQuery query{macro_id_,         definition_hash_, probe.executable, consent_epoch_, 1,
                              probe.launch_kind, probe.capability};
    if (auto recorded = setup_.record_approval(query); !recorded) {
      switch (recorded.error().error) {
        case LaunchRecordError::Damaged:
          return fail_named(ProcessOpError::ApprovalFileDamaged, recorded.error().approval_file,
                            MacroErrorCode::ApprovalUnavailable);
        case LaunchRecordError::ProgramChanged:
          return fail_named(ProcessOpError::ProgramChanged, probe.executable.final_path,
                            MacroErrorCode::ApprovalRejected);
        case LaunchRecordError::Unavailable: break;
      }
      return fail(MacroErrorCode::ApprovalUnavailable);
    }
  }
  const auto wire = authorize_advanced_launch(launch, request, probe.executable, setup_.approvals);
  if (!wire) return fail(wire.error());
  // Comes after the approval store work, so a generation or epoch that changed in the meantime
  // still stops the launch.
  const bool gate_holds = open_identity ? gate_.check_open(probe, generation, *open_identity)
                                        : gate_.check_launch(probe, generation, *wire);
  if (!gate_holds) return fail(MacroErrorCode::ApprovalRejected);
  return wire;
}

std::expected<ProcessExecutionReceipt, MacroErrorCode> BrokerProcessService::launch(const ApprovalProbe& probe,
                                                                                    uint64_t generation,
                                                                                    ProcessRequest request) {
  const auto wire = authorize(probe, generation, request, std::nullopt);
  if (!wire) return fail(wire.error());
  if (!setup_.host) return fail(MacroErrorCode::ProcessUnavailable);
  const auto receipt = setup_.host->spawn_macro_broker(setup_.broker, *wire);
  if (!receipt) return fail(receipt.error());
  // The receipt is compared with the request that was authorized; a code here means its contents
  // must not be used.
  if (const auto code = check_execution_receipt(*receipt, wire->request)) return fail(*code);
  return *receipt;
}

// Identifies the file, builds the probe from it and pins that in the gate. Callers go on with the
// returned `final_path`, the path of the file that was identified, not with the target text.
std::expected<BrokerProcessService::PinnedTarget, MacroErrorCode> BrokerProcessService::pin_target(
    std::string_view target, LaunchKind kind) {
  if (!is_absolute_without_nul(target)) return fail(MacroErrorCode::ProcessBoundaryInvalid);
  const auto file = identify_executable_path(target);
  if (!file) return fail(MacroErrorCode::ExecutableIdentityInvalid);
  const ApprovalProbe probe{macro_id_, definition_hash_,   executable_identity_of(*file), consent_epoch_, 1,
                            kind,      capability_of(kind)};
  const auto generation = gate_.pin(probe);
  if (!generation) return fail(generation.error());
  return PinnedTarget{probe, *generation, file->final_path};
}

// Keeps the cause and its subject for dispatch_process_host_operation, which returns the cause in
// place of the general mapping of `code`.
std::unexpected<MacroErrorCode> BrokerProcessService::fail_named(ProcessOpError cause, std::string subject,
                                                                 MacroErrorCode code) {
  named_failure_ = cause;
  failure_subject_ = std::move(subject);
  return std::unexpected(code);
}

// Finds out before the launch what would stop the sandbox's user, so that the failure can name the
// folder or file. None means no obstacle was found.
std::optional<MacroErrorCode> BrokerProcessService::refuse_unreachable(const std::string& program,
                                                                       const std::vector<std::string>& paths) {
  const SandboxRunUser user = sandbox_run_user();
  // The folder walk is needed just when the sandbox runs as another user; the check of the program
  // itself below is made in both cases.
  if (!user.is_this_user()) {
    // The program comes first, so a folder closed on its path is reported ahead of those of the
    // arguments.
    std::vector<std::string> reached{program};
    reached.insert(reached.end(), paths.begin(), paths.end());
    for (const auto& path : reached) {
      if (const auto closed = first_folder_closed_to(path, user.uid, user.gid)) {
        return fail_named(ProcessOpError::FolderClosed, *closed, MacroErrorCode::ProcessUnavailable).error();
      }
    }
  }
  if (const auto problem = program_start_problem(program, user.uid, user.gid)) {
    return fail_named(ProcessOpError::ProgramCannotStart, subject_of({problem->file, system_error_text(problem->error)}),
                      MacroErrorCode::ProcessUnavailable)
        .error();
  }
  return std::nullopt;
}

// Pins before anything else, so a program the gate refuses is turned down before folders are
// examined. `timeout_ms` goes into the request, whose bounds authorize_advanced_launch checks.
std::expected<BrokerProcessService::RunOutput, MacroErrorCode> BrokerProcessService::run_advanced_process(
    std::string_view target, const std::vector<std::string>& arguments,
    const std::optional<std::string>& working_directory, uint64_t timeout_ms) {
  const auto pinned = pin_target(target, LaunchKind::AdvancedRun);
  if (!pinned) return fail(pinned.error());
  // Taken from the target as given, not from the pinned path, so a program reached through a link
  // runs by default in the folder of the link.
  const auto folder = resolve_process_working_directory(working_directory, target);
  if (!folder) return fail(MacroErrorCode::ProcessBoundaryInvalid);
  // The working folder must be entered itself, the others only passed through.
  std::vector<std::string> reached{(std::filesystem::path(*folder) / ".").string()};
  for (const auto& argument : arguments) {
    // An argument counts as a path when it starts with a slash; "/data/in.txt" is examined,
    // "--in=/data/in.txt" is not.
    if (is_absolute_without_nul(argument)) reached.push_back(argument);
  }
  if (const auto refused = refuse_unreachable(pinned->final_path, reached)) return fail(*refused);
  ProcessRequest request{pinned->probe.executable,
                         arguments,
                         *folder,
                         ProcessLimits{timeout_ms, kOutputLimit, kOutputLimit, kMemoryLimit, timeout_ms},
                         {0}};
  const auto receipt = launch(pinned->probe, pinned->generation, std::move(request));
  if (!receipt) return fail(receipt.error());
  std::string text(reinterpret_cast<const char*>(receipt->stdout_data.data()), receipt->stdout_data.size());
  // The output becomes text for the script, so bytes that are not UTF-8 fail the run instead of
  // being replaced.
  if (!is_valid_utf8(text)) return fail(MacroErrorCode::ProcessBoundaryInvalid);
  return RunOutput{std::move(text), receipt->exit_code.value_or(0)};
}

// Opens a URL, a document or a program. The request built here serves the authorization; what
// starts is `command`, so both have to be changed together.
std::expected<bool, MacroErrorCode> BrokerProcessService::open_advanced_target(
    std::string_view target, const std::vector<std::string>& arguments) {
  const bool url = is_desktop_url(target);
  // A URL has no file of its own: what the approval names is the desktop handler it goes to.
  const auto pinned = pin_target(url ? std::string_view(setup_.desktop_opener) : target, LaunchKind::AdvancedOpen);
  if (!pinned) {
    if (url) return fail_named(ProcessOpError::NoDesktopHandler, std::string(target), pinned.error());
    return fail(pinned.error());
  }
  // Covers the target and arguments the macro asked for, also when the desktop handler is what
  // starts.
  const std::string identity = process_open_request_identity(target, arguments);
  const std::string folder = std::filesystem::path(pinned->final_path).parent_path().string();
  ProcessRequest request{pinned->probe.executable,
                         arguments,
                         folder,
                         ProcessLimits{kLongestWindow, kOutputLimit, kOutputLimit, kMemoryLimit, kLongestWindow},
                         {0}};
  // The case of a program: it starts directly with the macro's arguments. The branch for the
  // desktop handler replaces this command.
  std::vector<std::string> command{pinned->final_path};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // A program that starts has been opened; the desktop's handler reports a document it cannot open at once.
  std::chrono::milliseconds exit_wait{0};
  // A file this user may not execute is taken as a document and goes to the desktop handler.
  const bool by_desktop = url || ::access(pinned->final_path.c_str(), X_OK) != 0;
  if (by_desktop) {
    // The desktop's handler gets the URL or the resolved path alone, never the macro's arguments.
    if (!arguments.empty()) return fail(MacroErrorCode::ProcessBoundaryInvalid);
    const std::string handed = url ? std::string(target) : pinned->final_path;
    // For a URL the pinned file already is the handler. For a document the handler is a second
    // file and is identified separately.
    const auto opener = url ? identify_executable_path(pinned->final_path) : identify_executable_path(setup_.desktop_opener);
    if (!opener) return fail_named(ProcessOpError::NoDesktopHandler, handed, MacroErrorCode::ProcessUnavailable);
    // The request now names the handler while the probe still names the pinned file, so the
    // approval covers the document and the request digest covers the handler's command.
    request.executable = executable_identity_of(*opener);
    request.arguments = {handed};
    request.working_directory = "/";
    command = {opener->final_path, handed};
    exit_wait = kDesktopHandlerExitWait;
  } else if (const auto problem = program_start_problem(pinned->final_path, ::geteuid(), ::getegid())) {
    return fail_named(ProcessOpError::ProgramCannotStart,
                      subject_of({problem->file, system_error_text(problem->error)}),
                      MacroErrorCode::ProcessUnavailable);
  }
  if (const auto wire = authorize(pinned->probe, pinned->generation, request, identity); !wire) {
    return fail(wire.error());
  }
  // What starts must still be the file the approval names.
  const auto again = identify_executable_path(pinned->final_path);
  // Identified once more because authorize takes time, during which the file could be replaced.
  // Every part of the identity has to match, the spelling of the path included.
  if (!again || executable_identity_of(*again) != pinned->probe.executable) {
    return fail(MacroErrorCode::ExecutableIdentityInvalid);
  }
  if (!setup_.start_detached || !setup_.start_detached(command, exit_wait)) {
    // For a handed-over target the failure names the URL or path that could not be opened;
    // `request.arguments` holds exactly that one entry in this case.
    if (by_desktop) {
      return fail_named(ProcessOpError::NoDesktopHandler, request.arguments.front(), MacroErrorCode::ProcessUnavailable);
    }
    return fail(MacroErrorCode::ProcessUnavailable);
  }
  return true;
}

// Turns the macro's target into a path: an absolute one stays as it is, a bare name is looked up
// in the search path, and anything else is returned unchanged for pin_target to refuse.
std::expected<std::string, ProcessOpError> BrokerProcessService::locate_target(std::string_view target) {
  if (target.starts_with('/')) {
    struct stat info{};
    // The copy supplies the terminating zero that stat needs. Errors other than a missing path,
    // such as EACCES, are left to the identification in pin_target.
    if (::stat(std::string(target).c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      return std::unexpected(ProcessOpError::ProgramNotFound);
    }
    return std::string(target);
  }
  // Covers the empty name, "bin/tool" and names with a zero byte; none of them is searched for.
  if (target.empty() || target.find('/') != std::string_view::npos || contains_nul_byte(target)) {
    return std::string(target);
  }
  auto lookup = look_up_program(target, setup_.search_path, setup_.user);
  if (lookup.program) return std::move(*lookup.program);
  if (lookup.refused) {
    // Set directly because this function returns ProcessOpError, not the code fail_named produces.
    // The subject joins the name, the place found and the reason it was refused.
    named_failure_ = ProcessOpError::ProgramPlaceRefused;
    failure_subject_ = subject_of({target, lookup.refused->path, place_fault_text(lookup.refused->fault)});
    return std::unexpected(ProcessOpError::ProgramPlaceRefused);
  }
  return std::unexpected(ProcessOpError::ProgramNotFound);
}

std::expected<std::optional<HostValue>, ProcessOpError> BrokerProcessService::dispatch_process_host_operation(
    const HostOperation& operation, MacroRunSnapshot& snapshot) {
  // Cleared first, since a cause left from an earlier operation would otherwise be reported for a
  // later failure.
  named_failure_.reset();
  failure_subject_.clear();
  const auto failed = [&](MacroErrorCode code) -> std::unexpected<ProcessOpError> {
    // A cancelled run is reported as cancelled even when a cause was noted before.
    if (named_failure_ && code != MacroErrorCode::ProcessCancelled) return std::unexpected(*named_failure_);
    return service_error(code);
  };
  switch (operation.kind) {
    case HostOperationKind::ProcessRunAdvanced: {
      const auto program = RARARODAR_TRY(locate_target(operation.text));
      const auto output = run_advanced_process(program, operation.texts, operation.second_text, operation.timeout_ms);
      if (!output) return failed(output.error());
      // A non-zero exit code fails the operation and its output is dropped; the script gets text
      // from a successful run alone.
      if (output->exit_code != 0 || output->text.size() > kOutputLimit || contains_nul_byte(output->text)) {
        return std::unexpected(ProcessOpError::Failed);
      }
      snapshot.text = output->text;  // the run's text, without counting as a clipboard write
      return HostValue{HostValueKind::Text, output->text, {}, false};
    }
    case HostOperationKind::ProcessOpenAdvanced: {
      // A URL skips locate_target, which would return it unchanged if it holds a slash but search
      // for "mailto:x" as a program name.
      const auto target =
          RARARODAR_TRY((is_desktop_url(operation.text) ? std::expected<std::string, ProcessOpError>(operation.text)
                                                        : locate_target(operation.text)));
      const auto opened = open_advanced_target(target, operation.texts);
      if (!opened) return failed(opened.error());
      if (!*opened) return std::unexpected(ProcessOpError::Failed);
      return HostValue{HostValueKind::Bool, {}, {}, true};
    }
    default: return std::unexpected(ProcessOpError::NotAnswered);  // plain runs included
  }
}

// Each ticket gets a service of its own, and with it a new gate, so what one run has pinned does
// not bind another.
ProcessServiceFactory broker_process_service_factory(BrokerProcessLinks links) {
  return [links = std::move(links)](const AdvancedRunTicket& ticket) -> std::unique_ptr<ProcessService> {
    BrokerProcessSetup setup;
    setup.broker.program = links.program;
    setup.host = links.host;
    setup.advanced_enabled = links.advanced_enabled;
    // Read when a run's service is made; without the variable the search path stays as the setup
    // initialises it.
    if (const char* path = std::getenv("PATH")) setup.search_path = path;
    // The store is asked for again on each query, so the answer follows whichever store is named
    // at that moment.
    setup.approvals = [approval_store =
                           links.approval_store](const ApprovalQuery& query) -> std::expected<bool, MacroErrorCode> {
      // No approval store named: nothing was ever approved.
      const auto store = approval_store ? approval_store() : std::nullopt;
      if (!store) return false;
      return approval_store_check(*store)(query);
    };
    setup.record_approval =
        [approval_store = links.approval_store](const ApprovalQuery& query) -> std::expected<void, ApprovalRecordFailure> {
      const auto store = approval_store ? approval_store() : std::nullopt;
      // Without a store nothing can be recorded, and authorize then refuses the launch before the
      // approvals are queried.
      if (!store) return std::unexpected(ApprovalRecordFailure{});
      if (auto recorded = record_launch_approval(*store, query, system_unix_now_ms()); !recorded) {
        // The path goes along so that a damaged approval file can be named in the failure.
        return std::unexpected(ApprovalRecordFailure{recorded.error(), store->path.string()});
      }
      return {};
    };
    return std::make_unique<BrokerProcessService>(ticket, links.current_epoch, std::move(setup));
  };
}

}  // namespace rararodar
