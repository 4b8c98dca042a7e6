#include "resident/single_instance.h"

#include "support/spawned_child.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPeer = RESIDENT_CLAIM_PEER;

using Child = test::SpawnedChild;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool wait_for_text(const fs::path& path, std::string_view text) {
  for (int i = 0; i < 1000; ++i) {
    if (read_file(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(temp_.path().c_str(), 0700);
    fs::create_directories(runtime());
    ::chmod(runtime().c_str(), 0700);
  }
  fs::path settings_folder() const { return temp_.path(); }
  fs::path resident() const { return temp_.path() / ".resident"; }
  fs::path runtime() const { return runtime_; }
  fs::path endpoint_file() const { return resident() / "resident-endpoint.json"; }
  fs::path log(std::string_view name) const { return temp_.path() / name; }
  std::vector<std::string> claim_args(std::string_view log_name, bool serve) const {
    std::vector<std::string> args{kPeer, "claim", resident(), runtime(), log(log_name)};
    if (serve) args.push_back("serve");
    return args;
  }


  test::TempFolder temp_{"single-instance"};
  fs::path runtime_ = temp_.path() / "run";
};

// Also with a runtime folder whose socket path does not fit a socket address (108 bytes), as a long
// $XDG_RUNTIME_DIR gives: every start used to fail.
class SecondStart : public SingleInstanceTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) runtime_ = temp_.path() / std::string(60, 'r') / std::string(60, 'u') / "rararodar";
    SingleInstanceTest::SetUp();
  }
};

TEST(SingleInstanceName, ProductionProfileGivesTheFixedLockName) {
  EXPECT_EQ(single_instance_lock_name("production"), "Rararodar.Native.14168710262506919482");
  EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ull);
}

TEST_P(SecondStart, HandsItsRequestToTheOwnerAndExitsZero) {
  Child first(claim_args("first.log", true));
  ASSERT_TRUE(wait_for_text(log("first.log"), "owned")) << read_file(log("first.log"));
  EXPECT_TRUE(fs::is_regular_file(endpoint_file()));
  EXPECT_EQ(fs::status(resident()).permissions() & fs::perms::all, fs::perms::owner_all);
  size_t sockets = 0;
  for (const auto& entry : fs::directory_iterator(runtime())) {
    if (!entry.is_socket()) continue;
    ++sockets;
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(sockets, 1u);

  Child second(claim_args("second.log", false));
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(read_file(log("second.log")), "forwarded\n");
  std::ofstream(log("first.log.stop")).put('\n');
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(read_file(log("first.log")), "owned\ncommand 1 page 0\nreleased\n");
  // After shutdown nothing of the endpoint is left, and the next start owns the profile again.
  EXPECT_FALSE(fs::exists(resident()));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(runtime())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"Rararodar.Native.14168710262506919482.lock"});  // the socket is gone
  Child third(claim_args("third.log", false));
  EXPECT_EQ(third.wait(), 0);
  EXPECT_EQ(read_file(log("third.log")), "owned\nreleased\n");
}

INSTANTIATE_TEST_SUITE_P(ShortAndLongRuntimeFolder, SecondStart, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Long" : "Short"; });

// A data folder the resident folder cannot be made in: the start says so, not that another copy may run.
TEST_F(SingleInstanceTest, AnUnwritableDataFolderIsNamedAsTheCause) {
  std::ofstream(temp_.path() / "file") << "x";
  const fs::path resident = temp_.path() / "file" / ".resident";
  Child start({kPeer, "claim", resident, runtime(), log("claim.log")});
  EXPECT_EQ(start.wait(), 2);
  EXPECT_EQ(read_file(log("claim.log")), "failed 0: the data folder cannot be written: " + resident.string() +
                                              " cannot be made: Not a directory\n");
}

TEST_F(SingleInstanceTest, SecondStartWithoutAVerifiableOwnerFailsAfterItsWait) {
  Child first(claim_args("first.log", true));
  ASSERT_TRUE(wait_for_text(log("first.log"), "owned"));
  // The owner's record is replaced by one naming another process: the later start never reaches it.
  std::string record = read_file(endpoint_file());
  const auto pid_at = record.find("\"owner_process_id\":") + 19;
  record.replace(pid_at, record.find(',', pid_at) - pid_at, "1");
  fs::remove(endpoint_file());
  std::ofstream(endpoint_file()) << record;
  Child second(claim_args("second.log", false));
  EXPECT_EQ(second.wait(), 2);
  EXPECT_EQ(read_file(log("second.log")),
            "failed 1: another copy may be running, but it could not be reached or verified\n");
  std::ofstream(log("first.log.stop")).put('\n');
}

// A package upgrade renames the new build over the running copy's file, whose own path then reads " (deleted)":
// every start of the new build failed with "another copy may be running, but it could not be reached or
// verified", as did a start from another path, which cannot be told from a foreign program: that one names the
// running copy and how to end it, at once.
TEST_F(SingleInstanceTest, AnotherBuildInThePlaceOfTheRunningCopyReachesItAndAStartFromElsewhereNamesIt) {
  const fs::path bin = temp_.path() / "bin";
  fs::create_directories(bin);
  const std::string build = read_file(kPeer);
  const auto install = [&](const fs::path& path, const std::string& content) {
    const fs::path beside = path.string() + ".dpkg-new";
    std::ofstream(beside, std::ios::binary) << content;
    fs::permissions(beside, fs::perms::owner_all);
    fs::rename(beside, path);
  };
  const std::string other_build = build + '\n';  // ELF files run with bytes after their end
  struct Case {
    const char* name;
    std::string second_path;  // the running copy's file is bin/running
    std::string second_content;
    bool reached;
  };
  const Case cases[] = {
      {"another build put in its place", "running", other_build, true},
      {"the same build at another path", "copy", build, false},
      {"another build at another path", "copy", other_build, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"first.log", "first.log.stop", "second.log"}) fs::remove(log(name));
    install(bin / "running", build);
    Child first({bin / "running", "claim", resident(), runtime(), log("first.log"), "serve"});
    ASSERT_TRUE(wait_for_text(log("first.log"), "owned")) << read_file(log("first.log"));
    install(bin / c.second_path, c.second_content);
    Child second({bin / c.second_path, "claim", resident(), runtime(), log("second.log")});
    if (c.reached) {
      EXPECT_EQ(second.wait(), 0);
      EXPECT_EQ(read_file(log("second.log")), "forwarded\n");
    } else {
      EXPECT_EQ(second.wait(), 2);
      EXPECT_EQ(read_file(log("second.log")),
                "failed 1: the program started from another path (" + (bin / "running").string() + ", process " +
                    std::to_string(first.pid()) + ") is running with the same data folder, and this start cannot "
                    "verify it as the same program; only one copy may run: end that copy first (its tray menu's "
                    "終了, or kill " + std::to_string(first.pid()) + ")\n");
    }
    std::ofstream(log("first.log.stop")).put('\n');
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(read_file(log("first.log")),
              std::string("owned\n") + (c.reached ? "command 1 page 0\n" : "") + "released\n");
  }
}

// A copy running in another X session of the user, on the same data folder: a start in this session says so at
// once, whether the two sessions share the runtime folder (and its lock) or each has its own, and leaves that
// copy's endpoint alone.
TEST_F(SingleInstanceTest, AStartBesideACopyInAnotherSessionSaysThatCopyRuns) {
  Child first({kPeer, "claim-in-new-session", resident(), runtime(), log("first.log")});
  std::optional<int> ended;
  while (read_file(log("first.log")).empty() && !(ended = first.wait_within(10ms))) {
  }
  if (ended == 5) {
    GTEST_SKIP() << "no login session of its own can be made here (setting the login user takes audit control)";
  }
  ASSERT_EQ(read_file(log("first.log")), "owned\n");
  const std::string record = read_file(endpoint_file());
  const fs::path own_runtime = temp_.path() / "run-of-this-session";
  fs::create_directories(own_runtime);
  ::chmod(own_runtime.c_str(), 0700);
  // The shared lock is held, so the start looks for the owner (code 1); its own is free, so it reads the endpoint
  // file as a leftover (code 0).
  for (const auto& [places_runtime, code] : {std::pair{runtime(), "1"}, std::pair{own_runtime, "0"}}) {
    SCOPED_TRACE(places_runtime);
    fs::remove(log("second.log"));
    const auto started = std::chrono::steady_clock::now();
    Child second({kPeer, "claim", resident(), places_runtime, log("second.log")});
    EXPECT_EQ(second.wait(), 2);
    const std::string said = read_file(log("second.log"));
    EXPECT_TRUE(said.starts_with(std::string("failed ") + code +
                                 ": another copy of the program is running in another session of this user (login "
                                 "session "))
        << said;
    EXPECT_NE(said.find(", process "), std::string::npos) << said;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "it did not wait for a copy it cannot reach";
    EXPECT_EQ(read_file(endpoint_file()), record);
  }
  std::ofstream(log("first.log.stop")).put('\n');
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(read_file(log("first.log")), "owned\nreleased\n");
}

// A leftover endpoint of a writer that ended, or whose id names another process now, is taken away whichever
// session or build wrote it: one from another login session (a crash, a kill, or a logout whose X server ended
// first) stopped every later login's start. A writer still running is refused, saying that it runs, also once
// its program file was replaced (a package upgrade).
TEST_F(SingleInstanceTest, LeftoverEndpointIsReplacedOnlyWhenItsOwnerIsGone) {
  struct Case {
    const char* name;
    bool owner_alive;
    bool other_start_time;
    bool other_session;
    bool other_build_path;
    bool program_replaced;
    const char* refused;  // the start of the refusal; nothing when the start owns the profile
  };
  // The owner runs from a copy of its own, so it is named by that path.
  const std::string unreachable = "failed 0: the program started from another path (" + log("peer-copy").string();
  const Case cases[] = {
      {"owner ended", false, false, false, false, false, nullptr},
      {"id reused by a later process", true, true, false, false, false, nullptr},
      {"owner in another session ended", false, false, true, false, false, nullptr},
      {"id of an owner in another session reused", true, true, true, false, false, nullptr},
      {"owner of another build ended", false, false, false, true, false, nullptr},
      // The owner uses another runtime folder, and so another lock: no session id tells it apart.
      {"owner still running", true, false, false, false, false, unreachable.c_str()},
      {"owner still running, its program file replaced", true, false, false, false, true, unreachable.c_str()},
      {"owner still running in another session", true, false, true, false, false,
       "failed 0: another copy of the program is running in another session of this user (login session "},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(resident());
    fs::create_directory(resident());
    const fs::path record_path = log("record.json");
    fs::remove(record_path);
    // Started from a copy of its own, which an upgrade can replace.
    const fs::path program = log("peer-copy");
    fs::remove(program);
    fs::copy_file(kPeer, program);
    Child helper({program, c.other_session ? "identity-in-new-session" : "identity", record_path});
    std::optional<int> ended;
    while (read_file(record_path).find('}') == std::string::npos && !(ended = helper.wait_within(10ms))) {
    }
    if (ended == 5) {
      skipped += std::string(c.name) + "; ";
      continue;
    }
    ASSERT_TRUE(wait_for_text(record_path, "}"));
    std::string record = read_file(record_path);
    if (!c.owner_alive) helper.kill();
    if (c.program_replaced) {
      fs::copy_file(kPeer, log("peer-upgrade"), fs::copy_options::overwrite_existing);
      fs::rename(log("peer-upgrade"), program);
    }
    if (c.other_start_time) {
      const auto at = record.find("\"owner_started_utc_ticks\":") + 26;
      record.insert(at, "1");
    }
    if (c.other_build_path) {
      const auto at = record.find("\"owner_executable_identity\":\"") + 29;
      record.replace(at, 64, std::string(64, '0'));
    }
    std::ofstream(endpoint_file()) << record;
    fs::remove(log("claim.log"));
    Child start(claim_args("claim.log", false));
    const int status = start.wait();
    const std::string said = read_file(log("claim.log"));
    if (c.refused == nullptr) {
      EXPECT_EQ(status, 0) << said;
      EXPECT_EQ(said, "owned\nreleased\n");
      EXPECT_FALSE(fs::exists(resident()));
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_TRUE(said.starts_with(c.refused)) << said;
      EXPECT_NE(said.find("process " + std::to_string(helper.pid())), std::string::npos) << said;
      EXPECT_EQ(read_file(endpoint_file()), record);  // a live owner's file is never touched
    }
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << "no login session of its own can be made here (setting the login user takes audit control): "
                 << skipped;
  }
}

TEST_F(SingleInstanceTest, EndpointOfAnotherUserOrBehindALinkIsRefused) {
  fs::create_directory(resident());
  const fs::path record_path = log("record.json");
  {
    Child helper({kPeer, "identity", record_path});
    ASSERT_TRUE(wait_for_text(record_path, "}"));
  }
  const std::string record = read_file(record_path);  // its owner has ended: a stale file of ours
  std::ofstream(endpoint_file()) << record;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(endpoint_file().c_str(), 65534, 65534), 0);
    Child start(claim_args("uid.log", false));
    EXPECT_EQ(start.wait(), 2);
    EXPECT_EQ(read_file(endpoint_file()), record);
    ASSERT_EQ(::chown(endpoint_file().c_str(), 0, 0), 0);
  }
  // The resident folder reached through a link.
  fs::rename(resident(), settings_folder() / "real");
  fs::create_directory_symlink(settings_folder() / "real", resident());
  Child linked(claim_args("link.log", false));
  EXPECT_EQ(linked.wait(), 2);
  EXPECT_EQ(read_file(settings_folder() / "real" / "resident-endpoint.json"), record);
  if (::geteuid() != 0) GTEST_SKIP() << "the other-uid case needs root to hand the file to uid 65534";
}

}  // namespace
}  // namespace rararodar
