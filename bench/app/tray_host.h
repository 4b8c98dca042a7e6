#pragma once

// A tray host on the display for as long as the object lives: the one already running, or a trayer
// started for the run and ended with it.

#include <sys/types.h>

namespace rararodar::bench {

class TrayHost {
 public:
  TrayHost() = default;
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;
  ~TrayHost();

  // False when no tray host runs and trayer could not be started or did not show its panel within 10 s.
  bool ensure();

 private:
  pid_t started_ = -1;
};

}  // namespace rararodar::bench
