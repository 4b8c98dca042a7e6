#pragma once

// The ordered shutdown after the event loop returned, and the result it hands to the process entry.

#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>

#include "runtime/lifecycle_gate.h"

namespace rararodar {

// What the window-start step reported.
enum class WindowStartResult : uint8_t { Failed = 0, NotReported = 254, Completed = 255 };
inline constexpr std::chrono::seconds kMacroInteractionStopLimit{3};

// Why the run ended unclean; the value is the failure code the run reports.
enum class ShutdownError : uint8_t {
  Unclean = 0,               // the event loop, the window start, the clipboard listener or the drain failed
  EndpointNotClosed = 1,     // the resident instance was not fully given up
  ResidentWindowFailed = 6,  // the resident window did not stop (or its slot lock was poisoned): the later
                             // resident steps are skipped
};
using ShutdownResult = std::expected<void, ShutdownError>;

// The parts of the running program that the shutdown stops, one call per step. A part whose component
// does not exist in this build has nothing to stop.
class ShutdownParts {
 public:
  virtual ~ShutdownParts() = default;
  virtual void stop_repeating_timers() = 0;  // the temporary-file warning, then the focus watch
  virtual void cancel_update_download() = 0;
  virtual void flush_deferred_hooks() = 0;
  virtual void stop_macro_message_window() = 0;
  virtual void stop_macro_interaction(std::chrono::seconds limit) = 0;
  virtual void delete_temporary_files() = 0;
  virtual void close_paste_port() = 0;
  virtual void join_macro_workers() = 0;
  virtual void restore_window_procedure() = 0;
  virtual void hide_main_window() = 0;
  // The failures of the three stops; a poisoned slot lock is a failure too.
  [[nodiscard]] virtual ShutdownResult stop_clipboard_listener() = 0;
  [[nodiscard]] virtual ShutdownResult stop_resident_window() = 0;
  [[nodiscard]] virtual ShutdownResult close_resident_endpoint() = 0;
  virtual void drop_resident_sender() = 0;
  virtual std::exception_ptr join_resident_bridge() = 0;
};

// Runs the steps in their fixed order. `loop_failed`: the event loop returned an error. `hook_result`: what
// the window-start step reported. Every failure ends the process with status 2.
[[nodiscard]] ShutdownResult run_shutdown(ShutdownParts& parts, LifecycleGate& gate, bool loop_failed, WindowStartResult hook_result);

}  // namespace rararodar
