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
#include <memory>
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

// Saves copy `number` of 50 KB (at most 40 items kept); true once it is saved.
using CopySaver = std::function<bool(int number)>;

inline ClipboardData killed_writer_copy(int number) {
  return text_data(std::string(50'000, 'x') + std::to_string(number));
}

// A child that makes its saver with `start` and saves copies numbered from round * 10,000 + 1, each
// acknowledged once saved, until it is killed `delay` after its first saved copy: each round kills at another
// point of a later save. A delay from the start could end every writer before its first save on a busy machine.
inline KilledWriter kill_a_saver(int round, std::chrono::microseconds delay, const std::function<CopySaver()>& start) {
  int acknowledged[2];
  if (::pipe(acknowledged) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(acknowledged[0]);
    const CopySaver save = start();
    if (!save) ::_exit(1);
    for (int copy = 1;; ++copy) {
      const int number = round * 10'000 + copy;
      if (!save(number)) ::_exit(1);
      if (::write(acknowledged[1], &number, sizeof number) != sizeof number) ::_exit(1);
    }
  }
  ::close(acknowledged[1]);
  KilledWriter writer;
  int number = 0;
  const bool saved_once = ::read(acknowledged[0], &number, sizeof number) == sizeof number;
  ::usleep(static_cast<useconds_t>(delay.count()));  // where the kill lands is the round's choice
  ::kill(child, SIGKILL);
  int status = 0;
  const bool killed = ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
  if (saved_once) writer.saved.push_back(number);
  while (::read(acknowledged[0], &number, sizeof number) == sizeof number) writer.saved.push_back(number);
  ::close(acknowledged[0]);
  writer.ran = saved_once && killed;
  return writer;
}

// kill_a_saver with a child that opens the history (then `prepare`s its store) and appends each copy itself,
// running `after_save` after each.
inline KilledWriter kill_a_writer(const std::filesystem::path& history, int round, std::chrono::microseconds delay,
                                  const std::function<void(HistoryFullStore&)>& prepare = {},
                                  const std::function<bool(HistoryFullStore&, int copy)>& after_save = {}) {
  return kill_a_saver(round, delay, [&]() -> CopySaver {
    auto opened = open_history_full_store(history);
    if (!opened) return {};
    auto store = std::make_shared<HistoryFullStore>(std::move(*opened));
    if (prepare) prepare(*store);
    return [store, after_save, round](int number) {
      return append_item(*store, test_id(number), kTime, killed_writer_copy(number), nullptr, kCapture, 40)
                 .has_value() &&
             (!after_save || after_save(*store, number - round * 10'000));
    };
  });
}

}  // namespace rararodar::test
