#include "settings/settings_reader.h"
#include "settings/settings_repair.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <thread>

namespace rararodar {
namespace {

constexpr uint64_t kFirstWidth = 1000;
constexpr uint64_t kWidthCount = 16;

std::string rendered_with_width(const SettingsDocument& base, uint64_t width) {
  AppSettings settings = parse_and_validate_settings(base).value();
  settings.window_width = width;
  return render_settings_json(write_settings_json(base, settings).value()).value();
}

// Saves forever, cycling through the widths, and reports each finished save with one byte on `report_fd`.
[[noreturn]] void save_in_a_loop(const std::filesystem::path& path, int report_fd) {
  auto store = open_settings_store(path);
  if (!store) ::_exit(2);
  for (uint64_t i = 0;; ++i) {
    AppSettings settings = parse_and_validate_settings(store->document).value();
    settings.window_width = kFirstWidth + i % kWidthCount;
    auto document = write_settings_json(store->document, settings);
    if (!document || !save_settings_document(*store, *document)) ::_exit(3);
    char done = 1;
    if (::write(report_fd, &done, 1) != 1) ::_exit(4);
  }
}

TEST(SettingsKill, FileAlwaysHoldsAWholeVersionWhenTheSaverIsKilled) {
  test::TempFolder folder;
  auto path = folder.path() / "settings.json";
  auto first = write_json_with_backup(path, build_default_settings_document().value(), kFreshInstallTag);
  ASSERT_TRUE(first.has_value());

  // Every version a save may leave behind: the defaults (width 1000) and each width of the cycle.
  std::set<std::string> versions{first->store.last_bytes};
  for (uint64_t i = 0; i < kWidthCount; ++i) versions.insert(rendered_with_width(first->store.document, kFirstWidth + i));

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 20'000);
  size_t total_saves = 0;
  for (int round = 0; round < 40; ++round) {
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      save_in_a_loop(path, report[1]);
    }
    ::close(report[1]);
    // Most rounds first wait for the saver to finish a save or two, so that the kill lands inside the save
    // loop however slow the disk is; the others kill it wherever it happens to be.
    size_t saves_before_kill = static_cast<size_t>(round % 3);
    for (size_t seen = 0; seen < saves_before_kill;) {
      pollfd ready{report[0], POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 20'000), 1) << "saver made no progress";
      char byte;
      ASSERT_EQ(::read(report[0], &byte, 1), 1) << "saver stopped";
      ++seen;
      ++total_saves;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that stopped on its own failed a save: that is a fault, not a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "saver exited with " << WEXITSTATUS(status);
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) total_saves += static_cast<size_t>(n);
    ::close(report[0]);

    std::string bytes = test::read_file(path);
    ASSERT_TRUE(versions.contains(bytes)) << "round " << round << " left:\n" << bytes;
    auto reopened = open_settings_store(path);
    ASSERT_TRUE(reopened.has_value()) << describe(reopened.error());
    ASSERT_TRUE(parse_and_validate_settings(reopened->document).has_value());
    auto backup = path.parent_path() / "settings.json.bak";
    if (std::filesystem::exists(backup)) {
      ASSERT_TRUE(versions.contains(test::read_file(backup))) << "round " << round;
    }
  }
  RecordProperty("saves", static_cast<int>(total_saves));
}

}  // namespace
}  // namespace rararodar
