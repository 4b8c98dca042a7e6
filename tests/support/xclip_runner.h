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

// `xclip -selection clipboard -i [-t target]`: returns as xclip goes to the background, which takes the clipboard
// only a moment later (on a busy machine, many moments). For copies that race each other on purpose.
bool xclip_start_copy(std::string_view data, const std::string& target = "");
// The same, returning once xclip owns the clipboard (it then answers in the background as it does there).
bool xclip_copy(std::string_view data, const std::string& target = "");
// `xclip -selection clipboard -o [-t target]`.
std::optional<std::string> xclip_paste(const std::string& target = "");

}  // namespace rararodar::test
