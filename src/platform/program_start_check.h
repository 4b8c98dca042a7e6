#pragma once

// Whether the system would start a program for a given user, checked before a run is set up so that a
// failure names the file and the system's reason instead of ending as an unexplained exit: the file must
// be executable for that user, a script's interpreter must exist and be executable, and a compiled program
// must be built for this machine.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

struct ProgramStartProblem {
  std::string file;  // the program, or the interpreter its first line names
  int error = 0;     // errno as the system's exec would give it
};

[[nodiscard]] std::optional<ProgramStartProblem> program_start_problem(std::string_view path, uid_t uid, gid_t gid);

// The system's text for an errno value.
[[nodiscard]] std::string system_error_text(int error);

}  // namespace rararodar
