#pragma once

// Two lists the handlers fill while the program runs and the shutdown empties: temporary files written
// by transformation runs, and macro worker threads.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "common/named_mutex.h"

namespace rararodar {

class TemporaryFileList {
 public:
  void add(std::filesystem::path path);
  // Deletes each file, then its folder when that is empty; errors are ignored. Skipped when poisoned.
  void delete_all();

 private:
  NamedMutex<std::vector<std::filesystem::path>> paths_{"temporary files"};
};

class WorkerList {
 public:
  // Starts `body` on a thread the shutdown joins.
  void start(std::move_only_function<void()> body);
  // Joins the workers that end before `deadline`; the others are left to end on their own (detached),
  // so a stuck worker never holds the exit beyond its deadline. Returns how many were left.
  size_t join_until(std::chrono::steady_clock::time_point deadline);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  NamedMutex<std::vector<Worker>> workers_{"macro workers"};
};

}  // namespace rararodar
