// The history read ahead at the start, against a temporary data folder.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/startup/history_opened_ahead.h"
#include "common/thread_priority.h"
#include "store/shared_history.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

std::set<std::string> thread_ids() {
  std::set<std::string> ids;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) ids.insert(entry.path().filename());
  return ids;
}

int nice_of(const std::string& thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(thread))); }

// Reading a large history and compacting its texts are bulk work beside the clipboard's fetches: the store's own
// thread, started by the opening, runs at the bulk work's priority, and the thread that waited for it keeps its own.
TEST(HistoryOpenedAhead, TheStoresOwnThreadYieldsToTheRest) {
  test::TempFolder folder("history-ahead");
  std::ofstream(folder.path() / "history.json") << "[]";
  const std::string self = std::to_string(::gettid());
  const int own = nice_of(self);
  const auto before = thread_ids();

  auto opener = open_history_ahead(folder.path(), 100);
  ASSERT_TRUE(opener);
  auto opened = opener();
  ASSERT_TRUE(opened) << describe(opened.error());
  ASSERT_NE(opened->history, nullptr);
  EXPECT_TRUE(history_is_ready(*opened->history));

  std::vector<std::string> started;
  std::ranges::set_difference(thread_ids(), before, std::back_inserter(started));
  ASSERT_FALSE(started.empty()) << "the store's own thread is not running";
  for (const auto& thread : started) EXPECT_EQ(nice_of(thread), std::max(own, BULK_WORK_NICE)) << thread;
  EXPECT_EQ(nice_of(self), own);
}

}  // namespace
}  // namespace rararodar
