/*
 * Checks a process request against fixed bounds and turns a process identity into its wire form.
 * The executable is checked first, so a request with a bad identity and bad limits reports the
 * identity error. Paths are judged by their text alone, without a look at the file system.
 */
#include "macro/channel/process_request_bounds.h"

#include "common/hex.h"

#include <algorithm>
#include <string_view>

namespace rararodar {
namespace {

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Absolute, without NUL and without "." or ".." components.
bool plain_absolute_path(std::string_view path) {
  if (path.empty() || path.front() != '/' || has_nul(path)) return false;
  size_t from = 1;
  // The bound includes size so that an empty last component ends the loop normally. For /a/.. the
  // components are a and then .., which is refused; a doubled slash passes.
  while (from <= path.size()) {
    const size_t to = std::min(path.find('/', from), path.size());
    const std::string_view component = path.substr(from, to - from);
    if (component == "." || component == "..") return false;
    from = to + 1;
  }
  return true;
}

template <size_t N>
bool all_zero(const std::array<std::byte, N>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

}  // namespace

std::expected<void, MacroErrorCode> check_process_request(const ProcessRequest& request) {
  const ExecutableIdentity& exe = request.executable;
  // The root alone is a plain absolute path and will do as a working directory, but a trailing
  // slash can't name an executable.
  if (!plain_absolute_path(exe.final_path) || exe.final_path.back() == '/' || exe.volume_serial == 0 ||
      all_zero(exe.file_id) || all_zero(exe.sha256)) {
    return std::unexpected(MacroErrorCode::ExecutableIdentityInvalid);
  }
  const auto boundary = std::unexpected(MacroErrorCode::ProcessBoundaryInvalid);
  if (request.arguments.size() > 64) return boundary;
  size_t total = 0;
  for (const auto& argument : request.arguments) {
    if (argument.size() > 32768 || has_nul(argument)) return boundary;
    total += argument.size();
  }
  // Checking after the loop is enough, as 64 arguments of 32768 bytes come to at most 2097152.
  // Sizes here are raw bytes, without JSON escapes.
  if (total > 262144) return boundary;
  if (!plain_absolute_path(request.working_directory)) return boundary;
  const ProcessLimits& limits = request.limits;
  if (limits.timeout_ms < 1000 || limits.timeout_ms > 30000 || limits.stdout_bytes > 262144 ||
      limits.stderr_bytes > 262144 || limits.memory_bytes < 1 || limits.cpu_time_ms < 1 ||
      limits.cpu_time_ms > limits.timeout_ms) {
    return boundary;
  }
  if (request.allowed_exit_codes.empty() || request.allowed_exit_codes.size() > 64) return boundary;
  return {};
}

PeerIdentity wire_peer_identity(const ProcessIdentity& identity) {
  return PeerIdentity{identity.process_id, identity.creation_time_100ns, identity.session_id, identity.user_sid,
                      "sha256:" + hex_encode_lower(identity.image_sha256)};
}

}  // namespace rararodar
