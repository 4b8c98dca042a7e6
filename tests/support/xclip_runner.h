#pragma once

// Runs the real xclip against the test display, the way another program on the desktop would use the clipboard.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar::test {

struct ProgramOutcome {
  int exit_status = -1;
  std::string output;
};

// Runs `argv` with `input` on its standard input; standard output is kept when `keep_output`. Nothing when the
// program cannot start or does not finish within `timeout` (it is then killed).
std::optional<ProgramOutcome> run_program(const std::vector<std::string>& argv, std::string_view input,
                                          bool keep_output, std::chrono::milliseconds timeout);

// `xclip -selection clipboard -i -quiet` in the foreground, for copies that race each other on purpose: it takes
// the clipboard a moment after it starts (on a busy machine, many moments) and ends when another program takes
// it over. One whose request came too late for the X server (an older timestamp than the last owner's) owns
// nothing and would wait for ever: the handle ends it, if it still runs, when it goes.
class RacingXclip {
 public:
  // Nothing when xclip could not be started.
  static std::unique_ptr<RacingXclip> start(std::string_view data);
  ~RacingXclip();
  RacingXclip(const RacingXclip&) = delete;
  RacingXclip& operator=(const RacingXclip&) = delete;

  // Waits until xclip has asked for the clipboard (it says so) or has ended without asking; false when neither
  // came by `deadline`. Once it has asked, no later request of this xclip can change the clipboard.
  bool wait_until_asked_or_ended(std::chrono::steady_clock::time_point deadline);
  // Whether it said it asked for the clipboard. It says so before the request has left it: the X server may
  // take it a while later.
  bool asked() const { return said_.find("Waiting for selection requests") != std::string::npos; }

 private:
  RacingXclip(int pid, int said_fd) : pid_(pid), said_fd_(said_fd) {}
  bool ended();

  int pid_;
  int said_fd_;
  bool ended_ = false;
  std::string said_;
};
// The same, returning once xclip owns the clipboard (it then answers in the background as it does there).
bool xclip_copy(std::string_view data, const std::string& target = "");
// `xclip -selection clipboard -o [-t target]`.
std::optional<std::string> xclip_paste(const std::string& target = "");

}  // namespace rararodar::test
