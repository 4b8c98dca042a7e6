#pragma once

// The services through which one script run reaches the rest of the program. The host call service
// (host_call_service.h) holds them for the length of a run and calls them on the run's thread; the
// implementations are supplied by whoever starts the run (macro_runtime.h).

#include "clipboard/clipboard_data.h"
#include "macro/channel/host_operation.h"
#include "macro/channel/host_session.h"
#include "macro/channel/rpc_frame.h"
#include "macro/channel/run_snapshot.h"
#include "macro/channel/script_worker_frames.h"
#include "platform/local_socket.h"
#include "platform/verified_file_write.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Shared by the run and by whoever may stop it; non-zero means stop.
using RunCancelFlag = std::shared_ptr<CancelFlagByte>;

// 64 lower-case hex digits: SHA-256 over the process id, a process-wide counter and the wall clock in
// nanoseconds. Unique within the process; not secret.
[[nodiscard]] std::string new_launch_id();

// One message request of a run; equal when all four fields are.
struct MessageIdentity {
  std::string launch_id;
  uint64_t request_id = 0;
  uint64_t call_id = 0;
  uint64_t sequence = 0;  // given by the message slot when the request is stored
  bool operator==(const MessageIdentity&) const = default;
};

enum class MessageChoice : uint8_t { Ok, Cancel };

// What a run's gate says before a message is shown and while it waits. A message given up on ends with the
// value as its code.
enum class UserInteractionVerdict : uint8_t {
  RunStopped = 2,  // the run was cancelled, is past its deadline or may not ask the user
  CallGone = 3,    // the one call can take no answer any more: cancelled, past its deadline or its asker gone
  GoOn = 255,
};
using UserInteractionGate = std::function<UserInteractionVerdict()>;

// The consent purpose of a script's ai.prompt calls.
inline constexpr std::string_view kMacroAiPromptPurpose = "macro-ai-prompt";

class AiTextService {
 public:
  virtual ~AiTextService() = default;
  // Yes or no; none when the answer could not be had.
  [[nodiscard]] virtual std::optional<bool> is_available(std::string_view purpose) = 0;
  // `deadline_tick_ms` on the tick clock (`tick_count_now_ms`).
  [[nodiscard]] virtual std::optional<std::string> generate_text(std::string_view purpose, std::string_view prompt,
                                                                 uint64_t deadline_tick_ms,
                                                                 const CancelFlagByte& cancel) = 0;
};

// Why a page was not handed to the browser.
enum class BrowserOpenError : uint8_t {
  Invalid = 0,       // not a page that may be opened, or nothing to open it with
  Cancelled = 1,
  LaunchFailed = 4,  // nothing on this machine could open it
};

class MacroUiService {
 public:
  virtual ~MacroUiService() = default;
  // None when the message failed, was stopped by the user or was given up because the gate said so.
  [[nodiscard]] virtual std::optional<MessageChoice> show_message(const MessageIdentity& identity,
                                                                  MessagePayload payload,
                                                                  const UserInteractionGate& gate) = 0;
  // Done when the page was handed to the browser.
  [[nodiscard]] virtual std::expected<void, BrowserOpenError> open_in_browser(std::string_view url,
                                                                              uint64_t deadline_tick_ms,
                                                                              const CancelFlagByte& cancel) = 0;
  [[nodiscard]] virtual std::optional<std::string> choose_save_file(const std::vector<std::string>& args,
                                                                    uint64_t deadline_tick_ms,
                                                                    const CancelFlagByte& cancel) = 0;
  [[nodiscard]] virtual std::optional<std::string> choose_folder(const std::vector<std::string>& args,
                                                                 uint64_t deadline_tick_ms,
                                                                 const CancelFlagByte& cancel) = 0;
};

// Why a host operation failed, kept so the user can be told; the run ends with its code whatever the reason.
enum class HostFailureReason : uint8_t {
  None = 0,
  NoDesktopOpener = 1,        // browser.open: nothing on this machine took the page
  DestinationNotAllowed = 2,  // net.fetch: not an allowed destination, or the user said no
  AddressRefused = 3,         // net.fetch: the host resolves to an address a macro may not reach
  ResponseRefused = 4,        // net.fetch: the answer breaks the rules (HTTP/1.1 only, no redirects, 1 MiB)
  NetworkUnavailable = 5,     // net.fetch: the server could not be reached
  ProgramNotFound = 6,        // process.runAdvanced/openAdvanced: the program named does not exist
  TransformationNotFound = 7, // transform.run: no transformation has the id
  PathRefused = 8,            // fs.writeText/clip.saveImage: not a path a macro may write
  AiConsentRequired = 9,      // ai.prompt: the user has not agreed to send to the provider; nothing was sent
  // process.runAdvanced/openAdvanced, each named by the process service's `failure_subject`:
  ApprovalFileDamaged = 10,   // the approval store's file cannot be read as one
  NoDesktopHandler = 11,      // openAdvanced: nothing on the desktop took the URL or file
  FolderClosed = 12,          // the run's user cannot enter a folder of the program or an argument
  ProgramCannotStart = 13,    // the system would not start the program
  ProgramChanged = 14,        // the program is not the file recorded for the macro's approval
  ProgramPlaceRefused = 15,   // a bare name found only where others could have put or changed it
};

using MacroFetchResult = std::expected<std::string, HostFailureReason>;

class MacroFetchService {
 public:
  virtual ~MacroFetchService() = default;
  // The body text, or why there is none. `loopback_allowed` is true exactly when the call was authorized as
  // a loopback fetch.
  [[nodiscard]] virtual MacroFetchResult fetch(std::string_view url, bool loopback_allowed, uint64_t deadline_tick_ms,
                                               const CancelFlagByte& cancel) = 0;
};

// Why a process operation gave no answer.
enum class ProcessOpError : uint8_t {
  NotAnswered = 3,  // not a process operation this service answers
  Cancelled = 4,    // the run was cancelled
  Failed = 5,       // refused or failed
  ProgramNotFound = 6,  // no such program: an absolute path to nothing, or a name on no folder of PATH
  // The failures the user is told the cause of; the service's `failure_subject` names what failed.
  ApprovalFileDamaged = 7,
  NoDesktopHandler = 8,
  FolderClosed = 9,
  ProgramCannotStart = 10,
  ProgramChanged = 11,
  ProgramPlaceRefused = 12,
  TimedOut = 13,  // the program ran out of its time
};

// Parts of a failure subject that names more than one thing (a program and the system's reason), in the
// order the notice shows them.
inline constexpr char kSubjectPartSeparator = '\x1f';

// processRun, processRunAdvanced and processOpenAdvanced.
class ProcessService {
 public:
  virtual ~ProcessService() = default;
  [[nodiscard]] virtual std::expected<std::optional<HostValue>, ProcessOpError> dispatch_process_host_operation(
      const HostOperation& operation, MacroRunSnapshot& snapshot) = 0;
  // What the last failure of a named cause names; empty when it names the operation's target.
  [[nodiscard]] virtual std::string failure_subject() const { return {}; }
};

// The run's own file writes and its private clipboard image file. One per run: whatever it created for
// the run (the private image folder) goes when it goes.
class MacroFileService {
 public:
  virtual ~MacroFileService() = default;
  [[nodiscard]] virtual std::expected<void, MacroFileError> write_macro_file(std::string_view path,
                                                                             std::span<const std::byte> bytes) = 0;
  // The path of the run's clipboard.png holding `image`; written once per run and reused.
  [[nodiscard]] virtual std::expected<std::string, MacroFileError> clipboard_image_file(const Bgra8Image& image) = 0;
};

// What a run is given besides its binding and snapshot. Each may be absent: the operations that need an
// absent service end the run.
struct ScriptRunServices {
  HostApiCheck host_api_check;
  std::shared_ptr<AiTextService> ai;
  std::shared_ptr<MacroUiService> ui;
  std::shared_ptr<MacroFetchService> fetch;
  std::unique_ptr<ProcessService> process;
  std::unique_ptr<MacroFileService> files;
  // Raised when a call is refused for a capability the run does not hold (may be absent).
  std::shared_ptr<std::atomic<bool>> capability_refused;
  // Set to the `HostFailureReason` of the operation that ended the run, when it knows one (may be absent).
  std::shared_ptr<std::atomic<uint8_t>> failure_reason;
  // What that reason is about (the program, transformation id or path the script named); written on the
  // run's own thread before the run ends (may be absent).
  std::shared_ptr<std::string> failure_subject;
  // The size in bytes of the prompt an ai.prompt call held back for want of consent (may be absent).
  std::shared_ptr<std::atomic<uint64_t>> withheld_prompt_bytes;
};

}  // namespace rararodar
