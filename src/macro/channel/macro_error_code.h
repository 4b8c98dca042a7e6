#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rararodar {

enum class PipeError : uint8_t;

// The outcome code of definition loading, launch authorization, the broker and the target run. It leaves a
// process only as its text; 255 stands for success where an operation returns a code and never travels.
enum class MacroErrorCode : uint8_t {
  DefinitionInvalid,
  ConsentInvalid,
  AuthorizationInvalid,
  ProcessBoundaryInvalid,
  ExecutableIdentityInvalid,
  ExecutableNotPinned,
  AdvancedDisabled,
  ApprovalRejected,
  ApprovalUnavailable,
  ProcessUnavailable,
  ProcessTimedOut,
  ProcessCancelled,
  ExitCodeRejected,
  OutputLimitExceeded,
  JobCleanupFailed,
  HttpBoundaryInvalid,
  HeaderRejected,
  DnsRejected,
  RedirectRejected,
  ResponseLimitExceeded,
  NetworkUnavailable,
};

inline constexpr uint8_t kMacroSuccess = 255;

inline constexpr std::array<std::string_view, 21> kMacroErrorCodeTexts = {
    "macro_definition_invalid",       "macro_consent_invalid",         "macro_authorization_invalid",
    "macro_process_boundary_invalid", "macro_executable_identity_invalid", "macro_executable_not_pinned",
    "macro_advanced_disabled",        "macro_approval_rejected",       "macro_approval_unavailable",
    "macro_process_unavailable",      "macro_process_timed_out",       "macro_process_cancelled",
    "macro_exit_code_rejected",       "macro_output_limit_exceeded",   "macro_job_cleanup_failed",
    "macro_http_boundary_invalid",    "macro_header_rejected",         "macro_dns_rejected",
    "macro_redirect_rejected",        "macro_response_limit_exceeded", "macro_network_unavailable"};

constexpr std::string_view macro_error_text(MacroErrorCode code) {
  return kMacroErrorCodeTexts[static_cast<size_t>(code)];
}
std::optional<MacroErrorCode> macro_error_from_text(std::string_view text);

// A failed channel operation in the broker exchange: a passed deadline and a cancel keep their meaning,
// everything else makes the broker unavailable.
MacroErrorCode macro_error_from_pipe_error(PipeError error);

}  // namespace rararodar
