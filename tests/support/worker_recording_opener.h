#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop_opener.h"

namespace rararodar::test {

// Records what is opened; the help pages open on a worker thread, so the record is locked.
class WorkerRecordingOpener final : public DesktopOpener {
 public:
  std::expected<void, LaunchError> open(const std::string& target) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(target);
    if (fail) return std::unexpected(LaunchError::SpawnFailed);
    return {};
  }
  std::vector<std::string> targets() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::atomic<bool> fail = false;

 private:
  std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace rararodar::test
