#pragma once

// Runs one program inside a bubblewrap sandbox: new user, pid, ipc and uts namespaces (and a new network
// namespace unless allowed), read-only system folders, a private home, no capabilities, NoNewPrivs, a
// minimal environment, stdin at end of data and limits set inside. The program gets an argv array; no
// shell ever reads it. Started by root, the sandbox runs as nobody with a fresh private home each time. The
// sandbox's facts are read from the child before it executes the program. Without bubblewrap the launch
// fails: there is no unsandboxed fallback.

#include "common/file_descriptor.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {

// Who a sandboxed program runs as: this user, or nobody when this process is root (bubblewrap run by root would
// keep every privilege until the program starts, where nothing could confirm them gone).
struct SandboxRunUser {
  uid_t uid = 0;
  gid_t gid = 0;
  [[nodiscard]] bool is_this_user() const;
};
[[nodiscard]] SandboxRunUser sandbox_run_user();

struct SandboxLimits {
  uint64_t memory_bytes = 0;   // address space; 0 leaves it unlimited
  uint64_t cpu_time_ms = 0;    // rounded up to whole seconds; 0 leaves it unlimited
  uint32_t process_limit = 1;  // processes of the sandbox's user, the program included
};

struct SandboxLaunchRequest {
  int program_content = -1;  // descriptor of the program's bytes (a sealed copy); read at set-up
  std::vector<std::string> arguments;
  std::filesystem::path working_directory;  // bound read-only at the same path; empty: the private home
  std::vector<std::string> environment;     // "NAME=value" entries, exactly what the program gets
  std::filesystem::path home_folder;        // bound read-write as $HOME (not used with the user's files)
  bool network_allowed = false;
  // The user's own files (the whole tree read-write, /tmp and /dev included, HOME as given) in place of
  // read-only system folders, a private /tmp and a private home. Still no capabilities, NoNewPrivs, limits
  // and one kill.
  bool users_file_system = false;
  // With the user's files: where the program's sealed copy is mounted and started from, over the file it
  // was copied from, so that the run touches nothing of the file system to place it.
  std::filesystem::path program_path;
  SandboxLimits limits;
  std::filesystem::path bubblewrap = "/usr/bin/bwrap";
  std::filesystem::path prlimit = "/usr/bin/prlimit";
};

// What was read from the sandboxed child before it ran the program.
struct SandboxFacts {
  bool not_root = false;
  bool no_capabilities = false;
  bool no_new_privileges = false;
  bool network_isolated = false;  // its own network namespace holding only "lo"
};

enum class SandboxError {
  Unavailable,        // no bubblewrap or prlimit, or the sandbox could not be set up
  BoundaryInvalid,    // a text with NUL, or a limit the system cannot express
  LaunchFailed,       // a system call of the launch failed
  FactsNotConfirmed,  // the child did not show the restrictions it was started with
};

enum class OutputStream { Stdout, Stderr };

class SandboxedProcess {
 public:
  SandboxedProcess() = default;
  SandboxedProcess(SandboxedProcess&& other) noexcept { *this = std::move(other); }
  SandboxedProcess& operator=(SandboxedProcess&& other) noexcept;
  SandboxedProcess(const SandboxedProcess&) = delete;
  SandboxedProcess& operator=(const SandboxedProcess&) = delete;
  ~SandboxedProcess();

  [[nodiscard]] const SandboxFacts& facts() const { return facts_; }
  [[nodiscard]] pid_t sandbox_child() const { return inner_pid_; }

  // Reads what is there now, at most `allowance` bytes (1 when 0) and at most 65536. Nothing: no data now,
  // or the stream ended (then `stream_open` turns false). Fails on a read error.
  [[nodiscard]] std::expected<std::vector<std::byte>, int> read_output(OutputStream stream, uint64_t allowance);
  [[nodiscard]] bool stream_open(OutputStream stream) const;

  // Waits up to `slice` for output or the end of the program; returns its exit code once it has ended
  // (none when it ended by a signal) after the first call that finds it ended.
  struct Exit {
    std::optional<int32_t> code;
  };
  [[nodiscard]] std::optional<Exit> poll_exit(std::chrono::milliseconds slice);

  // Kills every process of the run and waits up to `limit` for them to be gone.
  struct Cleanup {
    bool termination_succeeded = false;
    bool no_process_left = false;
  };
  Cleanup terminate(std::chrono::milliseconds limit);

 private:
  friend std::expected<SandboxedProcess, SandboxError> launch_sandboxed_process(const SandboxLaunchRequest&,
                                                                                std::chrono::steady_clock::time_point);
  pid_t outer_pid_ = -1;  // bubblewrap's monitor, leader of its own process group
  pid_t inner_pid_ = -1;  // the sandboxed child, which becomes the program
  FileDescriptor outer_pidfd_;
  FileDescriptor inner_pidfd_;
  FileDescriptor stdout_;
  FileDescriptor stderr_;
  SandboxFacts facts_;
  std::optional<Exit> exit_;
  bool reaped_ = false;
};

// Sets the sandbox up and starts the program; every wait is bounded by `deadline`.
[[nodiscard]] std::expected<SandboxedProcess, SandboxError> launch_sandboxed_process(
    const SandboxLaunchRequest& request, std::chrono::steady_clock::time_point deadline);

// Reads the facts of a running process from outside: uid, capabilities, NoNewPrivs, its network namespace.
[[nodiscard]] std::optional<SandboxFacts> read_process_sandbox_facts(pid_t pid);

}  // namespace rararodar
