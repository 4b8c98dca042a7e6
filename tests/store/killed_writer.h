#pragma once

#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store_test_support.h"

#include "common/json.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace rararodar::test {

// history.json of 40 items of 100 KB, for writers that are killed while they save.
inline void write_history_for_killed_writers(const std::filesystem::path& history) {
  std::vector<nlohmann::json> items;
  for (int i = 0; i < 40; ++i) items.push_back(stored_item(test_id(900'000 + i), std::string(100'000, 'a' + i % 26)));
  write_file(history, write_json_pretty(nlohmann::json(items)));
}

// What a killed writer had been told was saved, oldest first; `ran` is false when it saved nothing or stopped
// on its own.
struct KilledWriter {
  std::vector<int> saved;
  bool ran = false;
};

// A child that opens the history (then `prepare`s its store) and appends copies of 50 KB, numbered from
// round * 10,000 + 1, at most 40 items kept, running `after_save` after each, until it is killed `delay` after
// its first saved copy: each round kills at another point of a later save. A delay from the start could end
// every writer before its first save on a busy machine.
inline KilledWriter kill_a_writer(const std::filesystem::path& history, int round, std::chrono::microseconds delay,
                                  const std::function<void(HistoryFullStore&)>& prepare = {},
                                  const std::function<bool(HistoryFullStore&, int copy)>& after_save = {}) {
  int acknowledged[2];
  if (::pipe(acknowledged) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(acknowledged[0]);
    auto store = open_history_full_store(history);
    if (!store) ::_exit(1);
    if (prepare) prepare(*store);
    for (int copy = 1;; ++copy) {
      const int number = round * 10'000 + copy;
      if (!append_item(*store, test_id(number), "2024-05-01T12:00:00.000",
                       text_data(std::string(50'000, 'x') + std::to_string(number)), nullptr, "クリップボード取得",
                       40)) {
        ::_exit(1);
      }
      if (::write(acknowledged[1], &number, sizeof number) != sizeof number) ::_exit(1);
      if (after_save && !after_save(*store, copy)) ::_exit(1);
    }
  }
  ::close(acknowledged[1]);
  KilledWriter writer;
  int number = 0;
  const bool saved_once = ::read(acknowledged[0], &number, sizeof number) == sizeof number;
  ::usleep(static_cast<useconds_t>(delay.count()));
  ::kill(child, SIGKILL);
  int status = 0;
  const bool killed = ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
  if (saved_once) writer.saved.push_back(number);
  while (::read(acknowledged[0], &number, sizeof number) == sizeof number) writer.saved.push_back(number);
  ::close(acknowledged[0]);
  writer.ran = saved_once && killed;
  return writer;
}

}  // namespace rararodar::test
