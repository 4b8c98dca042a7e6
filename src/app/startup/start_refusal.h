#pragma once

// What a refused start tells the user. An autostarted program or one started from the menu has no terminal, so
// the text also goes to a message window when there is a display.

#include <string>

#include "platform/termination_signals.h"
#include "resident/single_instance.h"

namespace rararodar {

struct StartRefusalText {
  std::string english;
  std::string japanese;
};

// A copy running on the same data folder where this start cannot hand it a show.
[[nodiscard]] StartRefusalText running_copy_refusal_text(const RunningCopy& copy);
// A copy that holds the lock but could not be reached or verified in time.
[[nodiscard]] StartRefusalText unreached_owner_refusal_text();

// Shows the refusal in a small message window and waits until it is closed, or until `termination` (may be
// null) reports SIGTERM, SIGINT or SIGHUP, which closes it; nothing without a display.
void show_start_refusal_window(const StartRefusalText& text, TerminationSignals* termination);

}  // namespace rararodar
