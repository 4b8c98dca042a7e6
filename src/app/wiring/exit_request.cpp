#include "app/wiring/exit_request.h"

#include "app/window/exit_poll.h"

namespace rararodar {

void request_program_exit(const ExitRequestParts& parts) {
  if (parts.recommendation) parts.recommendation->cancel_current_recommendation();
  if (parts.dialogs) parts.dialogs->set_stopping();
  if (parts.messages) parts.messages->close();
  request_exit(parts.gate);
}

}  // namespace rararodar
