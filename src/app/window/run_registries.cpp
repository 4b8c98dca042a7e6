/*
 * Keeps temporary file paths and worker threads, each list behind its own mutex, until shutdown
 * empties it. delete_all and join_until hold the lock they get for the whole sweep, and do nothing
 * when they get none.
 */
#include "app/window/run_registries.h"

#include <system_error>

namespace rararodar {

void TemporaryFileList::add(std::filesystem::path path) { (*paths_.lock()).push_back(std::move(path)); }

void TemporaryFileList::delete_all() {
  auto paths = paths_.try_lock_tolerant();
  if (!paths) return;
  for (const auto& path : **paths) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path.parent_path(), ignored);  // only an empty folder goes
  }
  (*paths)->clear();
}

void WorkerList::start(std::move_only_function<void()> body) {
  // Shared with the thread, so a detached worker can still set it after its list entry is gone.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([body = std::move(body), done]() mutable {
    body();
    done->store(true);
  });
  (*workers_.lock()).push_back({std::move(thread), std::move(done)});
}

size_t WorkerList::join_until(std::chrono::steady_clock::time_point deadline) {
  auto workers = workers_.try_lock_tolerant();
  if (!workers) return 0;
  size_t left = 0;
  for (auto& worker : **workers) {
    // One deadline serves the whole list: a worker that uses it up leaves the later ones no
    // waiting time, but those already done are still joined.
    while (!worker.done->load() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (worker.done->load()) {
      // done is set after body returns, so this join waits only for the thread's last steps.
      worker.thread.join();
    } else {
      worker.thread.detach();
      ++left;
    }
  }
  (*workers)->clear();
  return left;
}

}  // namespace rararodar
