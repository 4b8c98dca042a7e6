#pragma once

// Notifications kept in memory for tests: each notice is recorded, and taken or refused as the test says.

#include <string>
#include <vector>

#include "platform/desktop_notifications.h"

namespace rararodar {

class MemoryDesktopNotifications final : public DesktopNotifications {
 public:
  struct Notice {
    std::string summary;
    std::string body;
  };
  explicit MemoryDesktopNotifications(bool server_runs) : server_runs_(server_runs) {}
  // Answers at once, before returning.
  void notify(const std::string& summary, const std::string& body, std::function<void(bool)> done) override;
  // What reached a server; nothing when none runs.
  const std::vector<Notice>& shown() const { return shown_; }

 private:
  bool server_runs_;
  std::vector<Notice> shown_;
};

}  // namespace rararodar
