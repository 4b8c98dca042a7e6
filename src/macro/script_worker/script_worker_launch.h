#pragma once

// The main process's side of one script run: starts the worker process for it, hands it the script over
// an authenticated channel, serves its host calls and takes its result. The worker never outlives the run.

#include "macro/channel/rpc_frame.h"
#include "macro/channel/run_snapshot.h"
#include "macro/channel/script_run_services.h"
#include "macro/channel/script_worker_frames.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace rararodar {

// Where the runs get their worker process: the program's own executable (or, in tests, a stand-in).
struct ScriptWorkerProgram {
  std::filesystem::path executable;
};

struct ScriptTimeout {
  uint64_t seconds = 0;
  uint32_t nanoseconds = 0;
};
inline constexpr ScriptTimeout kScriptRunTimeout{30, 0};

// Address-space limit of a worker process.
inline constexpr uint64_t kWorkerMemoryLimitBytes = 268435456;

// The checks made before anything starts: script 1..262144 bytes, input at most 4194304 bytes, a timeout
// above zero and at most 30 s.
[[nodiscard]] bool script_run_request_acceptable(std::string_view script, std::string_view input,
                                                 ScriptTimeout timeout);

// The output text (what the script wrote with clip.writeText when it did, else its result), or the code.
[[nodiscard]] std::expected<std::string, ScriptErrorCode> run_macro_script(const ScriptWorkerProgram& program,
                                                                           std::string script, std::string input,
                                                                           ScriptTimeout timeout, RunCancelFlag cancel,
                                                                           HostBinding binding,
                                                                           MacroRunSnapshot snapshot,
                                                                           ScriptRunServices services);

// A script with no declared capabilities, no consent and no services: its binding carries the script's own
// hash and the all-zero consent epoch, and only path.join and env.desktop may be called. `capability_refused`,
// when given, is raised when the script calls anything else.
[[nodiscard]] std::expected<std::string, ScriptErrorCode> run_plain_macro_script(const ScriptWorkerProgram& program,
                                                                                 std::string script,
                                                                                 std::string input,
                                                                                 ScriptTimeout timeout,
                                                                                 RunCancelFlag cancel,
                                                                                 std::shared_ptr<std::atomic<bool>>
                                                                                     capability_refused = nullptr);

}  // namespace rararodar
