#pragma once

// One transformation run off the UI thread: plan, carry out what the plan leaves pending, publish the output
// so the capture road records it once, optionally paste it, and post the outcome to the UI thread.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <variant>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "common/named_mutex.h"
#include "platform/clipboard_system.h"
#include "services/clipboard_history_service.h"
#include "services/clipboard_workflow_state.h"
#include "transform/ai_service.h"
#include "transform/custom_ai_run.h"
#include "transform/file_dialog_requests.h"
#include "transform/html_preview_opener.h"
#include "transform/transformation_registry.h"

namespace rararodar {

inline constexpr std::string_view TRANSFORMATION_THREAD_NAME = "rararodar-transformation";
inline constexpr std::string_view AI_REQUEST_THREAD_NAME = "rararodar-ai-request";
inline constexpr std::string_view IMAGE_GENERATION_PURPOSE = "transformation-image-generate";

// Outcome codes the worker produces itself.
inline constexpr std::string_view TRANSFORM_REJECTED = "transform_rejected";
inline constexpr std::string_view AI_CONSENT_REQUIRED = "ai_consent_required";
inline constexpr std::string_view AI_REQUEST_FAILED = "ai_request_failed";
inline constexpr std::string_view MACRO_APPROVAL_REQUIRED = "macro_approval_required";
inline constexpr std::string_view MACRO_ADVANCED_DISABLED = "macro_advanced_disabled";
inline constexpr std::string_view AUTO_PASTE_FAILED = "auto_paste_failed";
// A macro run that ended with "macro_process_unavailable" because the script called what it may not: a host
// function outside its capabilities, or process.run, which a stored macro cannot make.
inline constexpr std::string_view MACRO_HOST_CALL_REFUSED = "macro_host_call_refused";
inline constexpr std::string_view MACRO_PROCESS_RUN_REFUSED = "macro_process_run_refused";
// Such a run whose failed call knew why: browser.open found nothing to open the page with, or net.fetch was
// refused its destination or its address, refused the server's answer, or reached no server.
inline constexpr std::string_view MACRO_BROWSER_UNAVAILABLE = "macro_browser_unavailable";
inline constexpr std::string_view MACRO_FETCH_DESTINATION_REFUSED = "macro_fetch_destination_refused";
inline constexpr std::string_view MACRO_FETCH_ADDRESS_REFUSED = "macro_fetch_address_refused";
inline constexpr std::string_view MACRO_FETCH_RESPONSE_REFUSED = "macro_fetch_response_refused";
inline constexpr std::string_view MACRO_FETCH_UNREACHABLE = "macro_fetch_unreachable";
// Such a run whose call named what does not exist or may not be used: a program (process.runAdvanced,
// process.openAdvanced), a transformation id (transform.run), or a path to write (fs.writeText, clip.saveImage).
inline constexpr std::string_view MACRO_PROGRAM_NOT_FOUND = "macro_program_not_found";
inline constexpr std::string_view MACRO_TRANSFORMATION_NOT_FOUND = "macro_transformation_not_found";
inline constexpr std::string_view MACRO_PATH_REFUSED = "macro_path_refused";
// Such a run of an advanced program or open that failed for a cause it names: the approval store's file is
// damaged, or the program is not the file the macro's approval recorded (both ask for a new approval); no
// desktop handler took what openAdvanced opens; the run's user cannot enter a folder of the program or of
// an argument; the system would not start the program; a bare name was found only in a place others could
// have put it.
inline constexpr std::string_view MACRO_APPROVAL_FILE_DAMAGED = "macro_approval_file_damaged";
inline constexpr std::string_view MACRO_PROGRAM_CHANGED = "macro_program_changed";
inline constexpr std::string_view MACRO_OPEN_NO_HANDLER = "macro_open_no_handler";
inline constexpr std::string_view MACRO_FOLDER_CLOSED = "macro_folder_closed";
inline constexpr std::string_view MACRO_PROGRAM_CANNOT_START = "macro_program_cannot_start";
inline constexpr std::string_view MACRO_PROGRAM_PLACE_REFUSED = "macro_program_place_refused";
inline constexpr std::string_view HISTORY_AFTER_CLIPBOARD_COMMIT = "history_after_clipboard_commit";

using TransformationOutcome = std::expected<ClipboardData, std::string>;

// The custom AI definitions, replaced as a whole when the definitions change; a run holds the read lock.
struct CustomAiRunDefinitions {
  std::shared_mutex lock;  // "runtime definition"
  std::vector<CustomAiRunDefinition> custom_ai;
};
std::optional<CustomAiRunDefinition> find_enabled_custom_ai_run(const CustomAiRunDefinitions& definitions, std::string_view id);

// Why a macro may not run: the advanced mode being off has its own message.
enum class MacroRefusal : uint8_t { Other, AdvancedModeOff };

// What the macro subsystem offers the worker.
class MacroRuntime {
 public:
  struct Runnable {
    bool allowed = false;
    MacroRefusal refusal_reason = MacroRefusal::Other;  // why, when not allowed
    bool awaiting_approval = false;
  };
  struct NoResult {};
  struct ErrorCode {
    std::string code;
    std::string subject;  // what the failed call named (a program, transformation id or path), when known
    // A run that stopped before sending to an AI provider the user has not agreed to: the consent purpose
    // and the size of what it would have sent.
    std::optional<std::string> consent_purpose;
    uint64_t consent_bytes = 0;
  };
  struct OutputText {
    std::string text;
  };
  using RunResult = std::variant<NoResult, ErrorCode, OutputText>;
  virtual ~MacroRuntime() = default;
  virtual Runnable check_macro_runnable(std::string_view macro_definition_id) = 0;
  virtual RunResult run_macro_definition(std::string_view macro_definition_id, const ClipboardData& input,
                                         bool from_host) = 0;
};

// Sends the paste keystrokes to the window that had the focus when the request was made.
struct PasteTarget {
  uint64_t window = 0;
};
class PasteExecutor {
 public:
  virtual ~PasteExecutor() = default;
  virtual bool paste(const PasteTarget& target, uint32_t sequence_number, const ClipboardDataKinds& kinds) = 0;
};

// What an AI run would send, for the consent question.
struct ConsentPayload {
  bool image = false;  // else UTF-8 text
  uint64_t bytes = 0;
};

struct TransformationCompletion {
  std::string transformation_id;
  std::string companion_text;
  TransformationOutcome outcome = std::unexpected(std::string(TRANSFORM_REJECTED));
  std::optional<std::string> prompt;  // AI prompt and AI image plans, for the consent question
  std::optional<std::string> purpose;
  std::optional<std::string> macro_definition_id;  // macro plans, for the approval question
  std::optional<ConsentPayload> consent_payload;   // AI plans
  std::string failure_subject;                     // a failed macro's `MacroRuntime::ErrorCode::subject`
  bool use_loaded_content = false;
  // False when the result was published (and pasted) but pinned items fill the history, so it has no record.
  bool recorded_in_history = true;
  bool answer_cut = false;  // the output holds an AI answer the model's output limit cut short
};

struct TransformationRequest {
  std::string transformation_id;
  std::string companion_text;
  std::optional<ClipboardData> input;
  std::shared_ptr<std::atomic<bool>> running;
  std::shared_ptr<const TransformationRegistry> registry;
  std::shared_ptr<CustomAiRunDefinitions> runtime_definitions;
  std::shared_ptr<MacroRuntime> macro_runtime;
  std::shared_ptr<ShellDialogPort> shell;
  std::shared_ptr<HtmlPreviewState> html_preview;
  std::shared_ptr<DesktopOpener> opener;
  std::shared_ptr<std::atomic<bool>> auto_paste_enabled;
  std::shared_ptr<NamedMutex<std::optional<PasteTarget>>> paste_target;
  std::shared_ptr<PasteExecutor> paste_executor;
  std::shared_ptr<NamedMutex<ClipboardWorkflowState>> legacy_workflow;  // fallback road only
  std::shared_ptr<ClipboardSystem> clipboard_system;                    // fallback road's text write
  std::shared_ptr<AiService> ai_service;                                // absent: no provider configured
  std::shared_ptr<ClipboardHistoryService> history_service;             // absent: fallback road
  // The run's input is the loaded content, not the page's text; the completion carries it back.
  bool use_loaded_content = false;
  // Hands the completion to the UI thread; false when the event loop cannot take it.
  std::function<bool(TransformationCompletion&&)> post_completion;
};

void run_transformation_worker(TransformationRequest request);

// Asks for a ".png" file name with the save dialog and writes the bytes there; the saved path, or
// "transform_rejected".
[[nodiscard]] std::expected<std::string, std::string> save_image_with_dialog(ShellDialogPort& shell,
                                                                             std::span<const std::byte> png,
                                                                             std::string_view suggested_name);

struct ImageGenerationRequest {
  std::string purpose;
  std::string prompt;
  std::shared_ptr<AiService> ai_service;
  std::shared_ptr<ClipboardHistoryService> history_service;
  std::function<bool(std::expected<AiAnswerText, NetworkErrorKind>&&)> post_completion;
};
inline constexpr std::string_view GENERATED_IMAGE_COPIED = "Generated image copied to the clipboard.";

void run_image_generation_worker(ImageGenerationRequest request);

}  // namespace rararodar
