#pragma once

// SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C, the terminal closing) turned into a readable
// descriptor: the handler only writes one byte into a pipe, so the program can end in its own order on the
// thread that reads it. A SIGHUP that was ignored when the watch began (nohup) stays ignored.

#include <expected>
#include <memory>

namespace rararodar {

class TerminationSignals {
 public:
  // One at a time in a process; the error is the errno of the failed step, and nothing is left installed.
  [[nodiscard]] static std::expected<std::unique_ptr<TerminationSignals>, int> install();
  // Puts the handlers that were there before back.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Readable once a signal came (non-blocking).
  [[nodiscard]] int descriptor() const { return read_end_; }
  // Empties the pipe; true when a signal came since the last call.
  bool take();

 private:
  TerminationSignals() = default;
  int read_end_ = -1;
  int write_end_ = -1;
  bool installed_ = false;
};

}  // namespace rararodar
