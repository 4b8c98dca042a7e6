#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "app/process/process_entry.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

const std::string kLaunchId(64, 'a');

TEST(ProcessEntry, ModeFollowsExactSwitches) {
  const std::string worker(kMacroScriptWorkerSwitch), broker(kMacroBrokerSwitch);
  struct Case {
    std::vector<std::string> arguments;
    ProcessMode mode;
  } cases[] = {
      {{"rararodar"}, ProcessMode::resident_ui},
      {{"rararodar", broker}, ProcessMode::macro_broker},
      {{"rararodar", broker, "extra"}, ProcessMode::resident_ui},
      {{"rararodar", "--RARARODAR-internal-macro-broker"}, ProcessMode::resident_ui},
      {{"rararodar", broker + "=1"}, ProcessMode::resident_ui},
      {{"rararodar", worker}, ProcessMode::macro_script_worker},
      {{"rararodar", worker, "pipe", "42", kLaunchId}, ProcessMode::macro_script_worker},
      {{"rararodar", "--settings", "/x"}, ProcessMode::resident_ui},
      // A list that is not all UTF-8 never reaches an internal mode.
      {{"rararodar", worker, "pipe", "42", kLaunchId, "\xff"}, ProcessMode::resident_ui},
      {{"rararodar", broker, "\xc3"}, ProcessMode::resident_ui},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_process_mode(c.arguments), c.mode) << c.arguments.size();
}

TEST(ProcessEntry, ScriptWorkerListShape) {
  const std::string worker(kMacroScriptWorkerSwitch);
  auto list = [&](std::string pid, std::string launch) {
    return std::vector<std::string>{"rararodar", worker, "pipe", pid, launch};
  };
  EXPECT_TRUE(is_well_formed_script_worker_list(list("42", kLaunchId)));
  EXPECT_TRUE(is_well_formed_script_worker_list(list("+42", kLaunchId)));
  EXPECT_TRUE(is_well_formed_script_worker_list(list("4294967295", std::string(64, 'F'))));
  for (const char* pid : {"0", "-42", "+", "", "4294967296", "42x", "++4"}) {
    EXPECT_FALSE(is_well_formed_script_worker_list(list(pid, kLaunchId))) << pid;
  }
  for (const std::string& launch : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g"}) {
    EXPECT_FALSE(is_well_formed_script_worker_list(list("42", launch))) << launch;
  }
  EXPECT_FALSE(is_well_formed_script_worker_list(std::vector<std::string>{"rararodar", worker, "pipe", "42"}));
  auto six = list("42", kLaunchId);
  six.push_back("more");
  EXPECT_FALSE(is_well_formed_script_worker_list(six));
}

TEST(ProcessEntry, ExecutablePathTextNeedsAnAbsoluteExecutableFile) {
  test::TempFolder folder("exe");
  const auto program = folder.path() / "rararodar";
  const auto data = folder.path() / "notes.txt";
  std::ofstream(program) << "#!/bin/sh\n";
  std::ofstream(data) << "text";
  ::chmod(program.c_str(), 0755);
  ::chmod(data.c_str(), 0644);

  EXPECT_EQ(executable_path_text(program), program.string());
  EXPECT_EQ(executable_path_text(data), std::nullopt);
  EXPECT_EQ(executable_path_text(folder.path()), std::nullopt);
  EXPECT_EQ(executable_path_text("rararodar"), std::nullopt);
  EXPECT_EQ(executable_path_text(folder.path() / "missing"), std::nullopt);
  auto own = current_executable_path();
  ASSERT_TRUE(own);
  EXPECT_TRUE(executable_path_text(*own));
}

}  // namespace
}  // namespace rararodar
