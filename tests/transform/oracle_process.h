#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "support/temp_folder.h"

namespace rararodar::test {

// Runs a shell command line with `input` on its standard input; its standard output, or nothing when it
// could not run or exited non-zero. Used only to ask independent tools on this machine for reference answers.
inline std::optional<std::string> run_oracle(const std::string& command, std::string_view input = {}) {
  const TempFolder scratch("oracle");
  const auto input_path = scratch.path() / "input";
  {
    std::ofstream file(input_path, std::ios::binary);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const std::string line = command + " < '" + input_path.string() + "'";
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  const int status = ::pclose(pipe);
  if (status != 0) return std::nullopt;
  return output;
}

inline bool oracle_available(const std::string& program) {
  return run_oracle("command -v " + program + " >/dev/null").has_value();
}

}  // namespace rararodar::test
