/*
 * Answers the host calls of one script worker for the length of its run. The serving loop accepts
 * the verified pipe client, hands over the bootstrap text, exchanges handshakes and then reads
 * messages until the script's response arrives. Each host call in between is authorised, performed
 * on the run's services and answered before the next message is read. The operations share the
 * context's snapshot, so text written, transformed or generated by one call is what a later call
 * reads. The first failure ends the run with its code, and a cause worth telling the user goes
 * into the run's notes on the way.
 */
#include "macro/script_worker/host_call_service.h"

#include "common/ascii.h"
#include "common/clock.h"
#include "common/secret_buffer.h"
#include "common/text_trim.h"
#include "macro/channel/host_session.h"
#include "macro/network_policy/network_destination_policy.h"
#include "transform/png_codec.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace rararodar {
namespace {

using SteadyClock = std::chrono::steady_clock;
// Limits one generated or written clipboard text to 256 KiB; a fetched body has its own limit of 1
// MiB.
constexpr size_t kAnswerTextMaxBytes = 262144;
constexpr size_t kFetchBodyMaxBytes = 1048576;

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text)); }

using OperationResult = std::expected<std::optional<HostValue>, ScriptErrorCode>;

// The operation fails with `code`; the user learns `reason`, and what it is about when that is known.
std::unexpected<ScriptErrorCode> fail_because(const ScriptRunServices& services, HostFailureReason reason,
                                              ScriptErrorCode code, std::string_view subject = {}) {
  // Both places to write are optional. The subject is assigned even when empty, so no older one is
  // left standing beside the new reason.
  if (services.failure_reason) services.failure_reason->store(static_cast<uint8_t>(reason));
  if (services.failure_subject) *services.failure_subject = subject;
  return std::unexpected(code);
}

[[nodiscard]] OperationResult text_answer(std::string text) { return std::optional<HostValue>(HostValue{.text = std::move(text)}); }
// An empty optional inside a success: the operation worked and has nothing to return, which
// differs from a failure.
[[nodiscard]] OperationResult no_answer() { return std::optional<HostValue>{}; }
std::unexpected<ScriptErrorCode> fail(ScriptErrorCode code) { return std::unexpected(code); }

// The run's code for a file the service could not write or keep.
std::unexpected<ScriptErrorCode> fail(MacroFileError error) {
  switch (error) {
    case MacroFileError::RequestInvalid: return fail(ScriptErrorCode::RequestInvalid);
    case MacroFileError::Unavailable: return fail(ScriptErrorCode::WorkerUnavailable);
    case MacroFileError::TooLarge: return fail(ScriptErrorCode::OutputTooLarge);
  }
  return fail(ScriptErrorCode::WorkerUnavailable);
}

// A path the file service refused is named to the user.
std::unexpected<ScriptErrorCode> fail_file(const ScriptRunServices& services, MacroFileError error,
                                           std::string_view path) {
  if (error == MacroFileError::RequestInvalid) {
    return fail_because(services, HostFailureReason::PathRefused, ScriptErrorCode::RequestInvalid, path);
  }
  return fail(error);
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The cause a process operation's failure tells the user, when it has one.
std::optional<HostFailureReason> process_failure_reason(ProcessOpError error) {
  switch (error) {
    case ProcessOpError::ProgramNotFound: return HostFailureReason::ProgramNotFound;
    case ProcessOpError::ApprovalFileDamaged: return HostFailureReason::ApprovalFileDamaged;
    case ProcessOpError::NoDesktopHandler: return HostFailureReason::NoDesktopHandler;
    case ProcessOpError::FolderClosed: return HostFailureReason::FolderClosed;
    case ProcessOpError::ProgramCannotStart: return HostFailureReason::ProgramCannotStart;
    case ProcessOpError::ProgramChanged: return HostFailureReason::ProgramChanged;
    case ProcessOpError::ProgramPlaceRefused: return HostFailureReason::ProgramPlaceRefused;
    case ProcessOpError::NotAnswered:
    case ProcessOpError::Cancelled:
    case ProcessOpError::TimedOut:
    case ProcessOpError::Failed: break;
  }
  return std::nullopt;
}

// How the run ends when a process operation failed without a cause of its own to name.
ScriptErrorCode script_error_of(ProcessOpError error) {
  switch (error) {
    case ProcessOpError::Cancelled: return ScriptErrorCode::Cancelled;
    case ProcessOpError::TimedOut: return ScriptErrorCode::TimedOut;
    default: return ScriptErrorCode::WorkerUnavailable;
  }
}

// An empty text counts as a failure, so a generation that yields nothing does not blank the
// snapshot. 262144 bytes pass, 262145 do not.
bool usable_generated_text(std::string_view text) {
  return !text.empty() && text.size() <= kAnswerTextMaxBytes && !has_nul(text);
}

bool cancelled(const CancelFlagByte* cancel) { return cancel != nullptr && is_cancel_flag_set(*cancel); }

// For failures on the pipe. The order decides when several causes hold: a cancelled run past its
// deadline reports Cancelled. The call's own deadline is not considered here, unlike in
// `host_failure_code`.
ScriptErrorCode pipe_code(ChannelDeadline run_deadline, const CancelFlagByte& cancel) {
  if (is_cancel_flag_set(cancel)) return ScriptErrorCode::Cancelled;
  if (SteadyClock::now() >= run_deadline) return ScriptErrorCode::TimedOut;
  return ScriptErrorCode::WorkerUnavailable;
}

// The desktop folder of the user: XDG_DESKTOP_DIR when set to an absolute path, else ~/Desktop.
std::optional<std::string> desktop_folder() {
  // A relative value is ignored, not resolved. With HOME=/home/u and no usable XDG_DESKTOP_DIR the
  // result is /home/u/Desktop, whether or not that folder exists.
  if (const char* xdg = std::getenv("XDG_DESKTOP_DIR"); xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return (std::filesystem::path(home) / "Desktop").string();
}

// Follows std::filesystem: {"/tmp", "a"} gives /tmp/a, an absolute segment replaces what came
// before it, so {"a", "/b"} gives /b, and no segments give an empty text. `..` is kept as written.
std::string joined_path(const std::vector<std::string>& segments) {
  std::filesystem::path path;
  for (const auto& segment : segments) path /= segment;
  return path.string();
}

// Both AI routes end the same way: the service must say yes, then give a usable text, which becomes the
// snapshot's text and the answer.
[[nodiscard]] OperationResult generate_with_ai(ScriptHostContext& context, std::string_view purpose, std::string_view prompt,
                                 uint64_t deadline_ms, const CancelFlagByte& cancel) {
  auto& services = context.services;
  if (!services.ai) return fail(ScriptErrorCode::WorkerUnavailable);
  // Three answers are possible: yes, no, and an optional without a value. Only a plain no can lead
  // to the consent question; a missing value ends below with the bare code.
  const auto available = services.ai->is_available(purpose);
  // A plain no to a script's own prompt stops the run for the consent question, which shows what this
  // call would send.
  if (available == std::optional<bool>(false) && purpose == kMacroAiPromptPurpose) {
    if (services.withheld_prompt_bytes) services.withheld_prompt_bytes->store(prompt.size());
    return fail_because(services, HostFailureReason::AiConsentRequired, ScriptErrorCode::WorkerUnavailable);
  }
  if (available != std::optional<bool>(true)) return fail(ScriptErrorCode::WorkerUnavailable);
  auto text = context.services.ai->generate_text(purpose, prompt, deadline_ms, cancel);
  if (!text || !usable_generated_text(*text)) return fail(ScriptErrorCode::WorkerUnavailable);
  // Copied before the move on the next line, which gives the content of `text` away.
  context.snapshot.text = *text;
  return text_answer(std::move(*text));
}

[[nodiscard]] OperationResult run_transformation(ScriptHostContext& context, const HostOperation& op, uint64_t deadline_ms,
                                   const CancelFlagByte& cancel) {
  if (!context.registry) return fail(ScriptErrorCode::WorkerUnavailable);
  // A missing input means the snapshot's text, whereas an empty one is used as it is. The copy
  // keeps the input apart from the snapshot, which is overwritten below.
  const std::string input = op.second_text ? *op.second_text : context.snapshot.text;
  const auto plan = context.registry->execute_transformation(op.text, TextInput{input});
  if (const auto* text = std::get_if<FinishedText>(&plan)) {
    context.snapshot.text = text->text;
    return text_answer(text->text);
  }
  // The transformation only prepared a prompt; the text comes from the AI route under the plan's
  // own purpose, with that route's checks and limits.
  if (const auto* ai = std::get_if<PendingAiPrompt>(&plan)) {
    return generate_with_ai(context, ai->purpose, ai->prompt, deadline_ms, cancel);
  }
  if (const auto* failed = std::get_if<FailedPlan>(&plan);
      failed && failed->error.kind == TransformationErrorKind::UnknownTransformation) {
    return fail_because(context.services, HostFailureReason::TransformationNotFound, ScriptErrorCode::WorkerUnavailable,
                        op.text);
  }
  return fail(ScriptErrorCode::WorkerUnavailable);
}

// Go on while the user may still be asked: not cancelled, within both deadlines, the worker alive and user
// interaction permitted.
UserInteractionVerdict user_interaction_gate(ChannelDeadline run_deadline, const CancelFlagByte& cancel,
                                             const HostBinding& binding, pid_t worker, const HostApiCheck& check) {
  using V = UserInteractionVerdict;
  // The verdict tells what has ended: RunStopped stands for the whole run, CallGone for this
  // call's deadline having passed or the worker no longer being there.
  if (is_cancel_flag_set(cancel) || SteadyClock::now() >= run_deadline) return V::RunStopped;
  if (tick_count_now_ms() >= binding.deadline_monotonic_ms) return V::CallGone;
  // Signal 0 delivers nothing and only tests that the process can be signalled. It is skipped
  // without a worker id, because `kill` takes 0 and negative numbers as process groups.
  if (worker > 0 && ::kill(worker, 0) != 0) return V::CallGone;
  // Without a check installed there is no permission, so the interaction is refused by default.
  if (check && check(binding, "UserInteraction")) return V::GoOn;
  return V::RunStopped;
}

[[nodiscard]] OperationResult show_message(ScriptHostContext& context, const HostCallFrame& call,
                             const HostCallEnvironment& environment) {
  if (!context.services.ui) return fail(ScriptErrorCode::WorkerUnavailable);
  const auto& cancel = *environment.cancel;
  const auto failure = [&] {
    return fail(host_failure_code(environment.run_deadline, cancel, call.binding.deadline_monotonic_ms));
  };
  // Handed to the UI service, which can ask it while the message waits. It refers to this
  // function's locals and must not be kept past the return.
  const UserInteractionGate gate = [&] {
    return user_interaction_gate(environment.run_deadline, cancel, call.binding, environment.worker,
                                 context.services.host_api_check);
  };
  const MessageIdentity identity{call.launch_id, call.request_id, call.call_id, 0};
  const auto choice = context.services.ui->show_message(identity, call.operation.payload, gate);
  if (!choice) return failure();
  // Asked once more after the choice: an answer that arrives after a cancel or past a deadline is
  // dropped and the run fails instead.
  if (gate() != UserInteractionVerdict::GoOn) return failure();
  return text_answer(*choice == MessageChoice::Ok ? "ok" : "cancel");
}

// Every run may open a page (no capability names it), but only an address the fetch's URL rule accepts:
// a web page, never a local file or a program's own scheme.
bool browser_open_allowed(const HostCallFrame& call) {
  return check_macro_fetch_url(call.operation.text).has_value();
}

}  // namespace

// Also counts the call's binding deadline as a timeout: with the run neither cancelled nor out of
// time and a binding deadline of 5000, tick 4999 gives WorkerUnavailable and tick 5000 gives
// TimedOut.
ScriptErrorCode host_failure_code(ChannelDeadline run_deadline, const CancelFlagByte& cancel,
                                  uint64_t binding_deadline_ms) {
  if (is_cancel_flag_set(cancel)) return ScriptErrorCode::Cancelled;
  if (SteadyClock::now() >= run_deadline) return ScriptErrorCode::TimedOut;
  return tick_count_now_ms() < binding_deadline_ms ? ScriptErrorCode::WorkerUnavailable : ScriptErrorCode::TimedOut;
}

// Expects a call already passed by `authorize_host_call` and a non-null cancel pointer in the
// environment. A missing service, or a clipboard without the HTML, files or image asked for, is a
// failure and not an empty answer.
OperationResult perform_host_operation(ScriptHostContext& context, const HostCallFrame& call,
                                       const HostCallEnvironment& environment) {
  using K = HostOperationKind;
  const HostOperation& op = call.operation;
  auto& snapshot = context.snapshot;
  auto& services = context.services;
  const auto& cancel = *environment.cancel;
  const uint64_t deadline_ms = call.binding.deadline_monotonic_ms;
  switch (op.kind) {
    case K::ClipReadText: return text_answer(snapshot.text);
    case K::ClipFormats:
      return std::optional<HostValue>(HostValue{.kind = HostValueKind::TextArray, .texts = snapshot.formats});
    case K::ClipHasFormat: {
      // Whitespace around the name and ASCII case do not matter: " TEXT/HTML " finds text/html. An
      // unknown name answers false and is not an error.
      const auto wanted = trim_unicode_whitespace(op.text);
      bool found = false;
      for (const auto& name : snapshot.formats) found = found || equals_ignoring_ascii_case(name, wanted);
      return std::optional<HostValue>(HostValue{.kind = HostValueKind::Bool, .flag = found});
    }
    case K::ClipReadHtml:
      if (!snapshot.html) return fail(ScriptErrorCode::WorkerUnavailable);
      return text_answer(*snapshot.html);
    case K::ClipReadFilePaths:
      if (snapshot.file_paths.empty()) return fail(ScriptErrorCode::WorkerUnavailable);
      return std::optional<HostValue>(HostValue{.kind = HostValueKind::TextArray, .texts = snapshot.file_paths});
    case K::ClipReadImageFile: {
      if (!snapshot.image || !services.files) return fail(ScriptErrorCode::WorkerUnavailable);
      auto path = services.files->clipboard_image_file(*snapshot.image);
      if (!path) return fail(path.error());
      return text_answer(std::move(*path));
    }
    case K::ClipWriteText:
      if (op.text.size() > kAnswerTextMaxBytes || has_nul(op.text)) return fail(ScriptErrorCode::WorkerUnavailable);
      // Two records for two readers: the snapshot serves later calls in this run, while
      // `written_text` goes back with the response and is set by this operation alone, not by a
      // transformation or a prompt.
      snapshot.text = op.text;
      snapshot.text_written = true;
      context.written_text = op.text;
      return no_answer();
    case K::PathJoin: return text_answer(joined_path(op.texts));
    case K::EnvDesktop: {
      auto folder = desktop_folder();
      if (!folder) return fail(ScriptErrorCode::WorkerUnavailable);
      return text_answer(std::move(*folder));
    }
    case K::TransformRun: return run_transformation(context, op, deadline_ms, cancel);
    case K::AiPrompt: return generate_with_ai(context, kMacroAiPromptPurpose, op.text, deadline_ms, cancel);
    case K::BrowserOpen:
      if (!services.ui || !browser_open_allowed(call)) return fail(ScriptErrorCode::WorkerUnavailable);
      if (auto opened = services.ui->open_in_browser(op.text, deadline_ms, cancel); !opened) {
        if (opened.error() == BrowserOpenError::LaunchFailed) {
          return fail_because(services, HostFailureReason::NoDesktopOpener, ScriptErrorCode::WorkerUnavailable);
        }
        return fail(ScriptErrorCode::WorkerUnavailable);
      }
      return no_answer();
    case K::UiMessage: return show_message(context, call, environment);
    case K::UiSaveFile:
    case K::UiSelectFolder: {
      if (!services.ui) return fail(ScriptErrorCode::WorkerUnavailable);
      auto chosen = op.kind == K::UiSaveFile ? services.ui->choose_save_file(op.texts, deadline_ms, cancel)
                                             : services.ui->choose_folder(op.texts, deadline_ms, cancel);
      if (!chosen) return fail(ScriptErrorCode::WorkerUnavailable);
      return text_answer(std::move(*chosen));
    }
    case K::FsWriteText: {
      // An empty second text is valid and asks for zero bytes to be written; only an absent one is
      // refused.
      if (!services.files || !op.second_text) return fail(ScriptErrorCode::WorkerUnavailable);
      if (auto written = services.files->write_macro_file(op.text, bytes_of(*op.second_text)); !written) {
        return fail_file(services, written.error(), op.text);
      }
      return no_answer();
    }
    case K::ClipSaveImage: {
      if (!snapshot.image || !services.files) return fail(ScriptErrorCode::WorkerUnavailable);
      const auto png = encode_png(*snapshot.image);
      if (!png) return fail(ScriptErrorCode::WorkerUnavailable);
      if (auto written = services.files->write_macro_file(op.text, *png); !written) {
        return fail_file(services, written.error(), op.text);
      }
      return no_answer();
    }
    case K::ProcessRun:
    case K::ProcessRunAdvanced:
    case K::ProcessOpenAdvanced: {
      if (!services.process) return fail(ScriptErrorCode::WorkerUnavailable);
      auto value = services.process->dispatch_process_host_operation(op, snapshot);
      if (!value) {
        if (const auto reason = process_failure_reason(value.error())) {
          // The service's own subject wins over the target the script named, and an empty one
          // falls back to that target. `subject` is a local copy that lives until `fail_because`
          // has stored it.
          std::string subject = services.process->failure_subject();
          return fail_because(services, *reason, ScriptErrorCode::WorkerUnavailable,
                              subject.empty() ? op.text : subject);
        }
        return fail(script_error_of(value.error()));
      }
      return std::move(*value);
    }
    case K::NetFetch: {
      if (!services.fetch) return fail(ScriptErrorCode::WorkerUnavailable);
      // Taken from the capability the operation counts under, so the fetch is told loopback
      // exactly when that is NetworkLoopback.
      const bool loopback = operation_capability_name(op) == "NetworkLoopback";
      auto body = services.fetch->fetch(op.text, loopback, deadline_ms, cancel);
      if (!body) return fail_because(services, body.error(), ScriptErrorCode::WorkerUnavailable);
      if (body->size() > kFetchBodyMaxBytes || has_nul(*body)) {
        return fail_because(services, HostFailureReason::ResponseRefused, ScriptErrorCode::WorkerUnavailable);
      }
      return text_answer(std::move(*body));
    }
  }
  return fail(ScriptErrorCode::WorkerUnavailable);
}

// Requires a non-null `cancel`. Takes over the context and the server, and wipes the caller's
// `bootstrap` whether or not a worker connects, so that text serves for one run only.
std::expected<ServedScriptRun, ScriptErrorCode> serve_host_calls(ScriptHostContext context, ChannelServer server,
                                                                 const ProcessIdentity& expected_worker,
                                                                 ChannelDeadline run_deadline, RunCancelFlag cancel,
                                                                 std::string& bootstrap, pid_t worker) {
  const auto& flag = *cancel;
  auto pipe = accept_verified_pipe_client(std::move(server), expected_worker, run_deadline, &flag);
  if (!pipe) {
    secure_wipe(bootstrap.data(), bootstrap.size());
    return fail(pipe_code(run_deadline, flag));
  }
  const auto sent = pipe_write_cancellable(*pipe, bytes_of(bootstrap), run_deadline, flag);
  // Wiped before the result is looked at, so a failed write does not leave the text in the
  // caller's string either.
  secure_wipe(bootstrap.data(), bootstrap.size());
  if (!sent) return fail(pipe_code(run_deadline, flag));

  // One buffer serves every read, so the view that `read` returns is valid only until the next
  // read and has to be parsed before it.
  std::vector<std::byte> buffer(kWorkerMessageMaxBytes);
  // Declared after `buffer` and so destroyed first: every later return wipes the bytes while they
  // are still allocated.
  struct WipeOnExit {
    std::vector<std::byte>& bytes;
    ~WipeOnExit() { secure_wipe(bytes.data(), bytes.size()); }
  } wipe{buffer};
  const auto read = [&]() -> std::expected<std::string_view, ScriptErrorCode> {
    auto size = pipe_read_cancellable(*pipe, buffer, run_deadline, flag);
    if (!size) return std::unexpected(pipe_code(run_deadline, flag));
    return std::string_view(reinterpret_cast<const char*>(buffer.data()), *size);
  };

  // The worker has to prove itself first; the parent's own frame is built only after the worker's
  // has been verified.
  auto worker_handshake_text = read();
  if (!worker_handshake_text) return fail(worker_handshake_text.error());
  const auto worker_handshake = parse_handshake_frame(*worker_handshake_text);
  if (!worker_handshake ||
      !verify_handshake_frame(*worker_handshake, context.secret, context.launch_id, HostRole::Worker)) {
    return fail(ScriptErrorCode::WorkerUnavailable);
  }
  const auto own = build_handshake_frame(context.secret, context.launch_id, HostRole::Parent);
  if (!own) return fail(ScriptErrorCode::WorkerUnavailable);
  if (!pipe_write_cancellable(*pipe, bytes_of(serialize_handshake_frame(*own)), run_deadline, flag)) {
    return fail(ScriptErrorCode::WorkerUnavailable);
  }
  auto session = new_host_rpc_session(context.secret, context.launch_id, context.request_id, context.binding);
  if (!session) return fail(ScriptErrorCode::WorkerUnavailable);

  const HostCallEnvironment environment{run_deadline, &flag, worker};
  for (;;) {
    auto message = read();
    if (!message) return fail(message.error());
    // The final response is tried first; any other message has to be a well-formed host call, or
    // the run ends.
    if (auto response = parse_script_response(*message); response && response->schema == kScriptResponseSchema) {
      return ServedScriptRun{std::move(*response), std::move(context.snapshot), std::move(context.written_text)};
    }
    const auto call = parse_host_call_frame(*message);
    if (!call) return fail(ScriptErrorCode::WorkerUnavailable);
    const auto authorized = authorize_host_call(*session, *call, tick_count_now_ms(), cancelled(&flag),
                                                context.services.host_api_check);
    if (!authorized) {
      // Remembered apart from the code, so that the user can be told a capability was missing; the
      // code returned below depends only on the cancel flag and the deadlines.
      if (authorized.error() == HostCallRefusal::CapabilityMissing && context.services.capability_refused) {
        context.services.capability_refused->store(true);
      }
      return fail(host_failure_code(run_deadline, flag, context.binding.deadline_monotonic_ms));
    }
    // Tested again right before the operation, which may have effects that cannot be taken back. A
    // tick equal to the deadline is already too late.
    if (is_cancel_flag_set(flag)) return fail(ScriptErrorCode::Cancelled);
    if (tick_count_now_ms() >= context.binding.deadline_monotonic_ms) return fail(ScriptErrorCode::TimedOut);
    auto value = perform_host_operation(context, *call, environment);
    // A failed operation is not answered to the worker: the whole run ends here with the
    // operation's code.
    if (!value) return fail(value.error());
    const auto answer =
        build_host_response_frame(context.secret, context.launch_id, context.request_id, call->call_id, *value);
    if (!answer) return fail(ScriptErrorCode::WorkerUnavailable);
    if (!pipe_write_cancellable(*pipe, bytes_of(serialize_host_response_frame(*answer)), run_deadline, flag)) {
      return fail(ScriptErrorCode::WorkerUnavailable);
    }
  }
}

}  // namespace rararodar
