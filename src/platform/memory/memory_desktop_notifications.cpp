/*
 * Records a notice only when a server runs, and passes that same flag to the callback.
 */
#include "platform/memory/memory_desktop_notifications.h"

namespace rararodar {

void MemoryDesktopNotifications::notify(const std::string& summary, const std::string& body,
                                        std::function<void(bool)> done) {
  if (server_runs_) shown_.push_back({summary, body});
  done(server_runs_);
}

}  // namespace rararodar
