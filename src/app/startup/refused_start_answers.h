#pragma once

// While a start refused for its hotkeys shows its message, it still holds the single-instance claim: a later
// start's "show" is answered "this start waits for its message to be read" instead of going unanswered.

#include <thread>

#include "resident/resident_command.h"

namespace rararodar {

class RefusedStartAnswers {
 public:
  explicit RefusedStartAnswers(ResidentCommandReceiver receiver);
  // Release the resident endpoint first, so no later start is left unanswered. A hotkey part that failed midway
  // may still hold a sender, so the answering thread ends with the process rather than being waited for.
  ~RefusedStartAnswers();
  RefusedStartAnswers(const RefusedStartAnswers&) = delete;
  RefusedStartAnswers& operator=(const RefusedStartAnswers&) = delete;

 private:
  std::thread thread_;
};

}  // namespace rararodar
