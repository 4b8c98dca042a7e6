#pragma once

// The machine's load, printed beside a timed figure: the same program is slower on a busy machine.

#include <cstdlib>

namespace rararodar::bench {

// The one-minute load average; -1 when it cannot be read.
inline double machine_load() {
  double load = -1;
  return ::getloadavg(&load, 1) == 1 ? load : -1;
}

}  // namespace rararodar::bench
