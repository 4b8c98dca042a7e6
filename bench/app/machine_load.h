#pragma once

// The machine's load, printed beside a timed figure: the same program is slower on a busy machine.

#include <cstdlib>

namespace rararodar::bench {

// The one-minute load average; -1 when it cannot be read.
inline double machine_load() {
  double load = -1;
  return ::getloadavg(&load, 1) == 1 ? load : -1;
}

// From this load on, a goal measured beside another program on a busy machine is the busy machine's goal.
inline constexpr double kLoadedMachineFrom = 7;

// The goal of a figure whose goal depends on the machine's load: `quiet` below kLoadedMachineFrom, else `loaded`.
inline double goal_at_load(double load, double quiet, double loaded) {
  return load >= kLoadedMachineFrom ? loaded : quiet;
}

}  // namespace rararodar::bench
