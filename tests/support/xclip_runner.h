#pragma once

// Runs the real xclip against the test display, the way another program on the desktop would use the clipboard.

#include <chrono>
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

// `xclip -selection clipboard -i [-t target]`: xclip takes the clipboard in the background and returns.
bool xclip_copy(std::string_view data, const std::string& target = "");
// `xclip -selection clipboard -o [-t target]`.
std::optional<std::string> xclip_paste(const std::string& target = "");

}  // namespace rararodar::test
