#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace rararodar {

// Starts a helper process of the program (argv[0] is the executable's path): a process group of its own so
// it and anything it leaves can be ended together, standard input from /dev/null, no descriptor beyond the
// standard three, an empty signal mask. `environment` null inherits this process's environment.
// `inherited` (when not -1, and not 3 itself) becomes descriptor 3 of the helper: how per-launch secrets
// reach it without its environment.
[[nodiscard]] std::optional<pid_t> spawn_helper_process(std::vector<std::string> argv,
                                                        const std::vector<std::string>* environment,
                                                        int inherited = -1);

}  // namespace rararodar
