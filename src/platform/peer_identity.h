#pragma once

#include "platform/pipe_error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <sys/types.h>

namespace rararodar {

// The audit session id of a process outside any login session, and of every process where the system keeps none.
inline constexpr uint32_t kNoLoginSession = 4294967295u;

// Which process sits at the other end of a local socket, as read from the kernel.
struct ProcessIdentity {
  uint32_t process_id = 0;
  // The start time after boot in 100-nanosecond units; with the id it tells a process from a later one that
  // received the same id.
  uint64_t creation_time_100ns = 0;
  uint32_t session_id = 0;  // the login session (audit session id; kNoLoginSession when unset)
  std::string user_sid;     // the effective uid as decimal text
  std::array<std::byte, 32> image_path_sha256{};  // SHA-256 of the path the executable was started from
  std::array<std::byte, 32> image_sha256{};       // SHA-256 of the executable's contents
  bool operator==(const ProcessIdentity&) const = default;
};

// The same user and session, and the program of the same path, whatever the process: its contents may differ, as
// an upgrade puts another build in the place of a running one. Whoever may replace that file runs the program
// anyway; a copy of the same contents elsewhere is not it.
[[nodiscard]] bool same_user_session_and_program(const ProcessIdentity& a, const ProcessIdentity& b);

// Reads the identity of a running process. The process is held through a pidfd while it is read, and its
// start time is read again at the end, so a process that ended or whose id was reused meanwhile fails.
[[nodiscard]] std::expected<ProcessIdentity, PipeError> read_process_identity(pid_t pid);
[[nodiscard]] std::expected<ProcessIdentity, PipeError> read_current_process_identity();

}  // namespace rararodar
