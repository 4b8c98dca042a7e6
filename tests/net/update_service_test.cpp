#include "common/hex.h"
#include "net/update_kinds.h"
#include "net/update_service.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFeedUrl = "https://feed.example.org/acct/repo/main/autoupdate.xml";
constexpr std::string_view kPrefix = "https://releases.rararodar.invalid/acct/repo/releases/download/";

Bytes bytes_of(std::string_view text) {
  const auto* first = reinterpret_cast<const std::byte*>(text.data());
  return Bytes(first, first + text.size());
}

std::string feed_for(std::string_view version, const Bytes& package) {
  std::string hex = hex_encode_lower(sha256_of_bytes(package));
  return "<item><version>" + std::string(version) + "</version><url>" + std::string(kPrefix) + "v" +
         std::string(version) + "/Rararodar.Installer.deb</url><checksum algorithm=\"SHA256\">" + hex +
         "</checksum></item>";
}

// Serves the feed and the package from memory and records every request.
struct FakeNetwork {
  std::string feed;
  Bytes package;
  std::optional<UpdateErrorKind> package_failure;
  bool cancel_during_package = false;
  std::vector<std::string> requests;
  std::vector<HostAllowList> allow_lists;
};

class FakeFetcher final : public UpdateResourceFetcher {
 public:
  explicit FakeFetcher(FakeNetwork& network) : network_(network) {}
  std::expected<Bytes, UpdateErrorKind> fetch_update_resource(std::string_view address, const HostAllowList& allow_list,
                                                              uint64_t, const std::atomic<uint8_t>& cancel) override {
    network_.requests.emplace_back(address);
    network_.allow_lists.push_back(allow_list);
    if (address == kFeedUrl) return bytes_of(network_.feed);
    if (network_.package_failure) return std::unexpected(*network_.package_failure);
    if (network_.cancel_during_package) const_cast<std::atomic<uint8_t>&>(cancel).store(1);
    return network_.package;
  }

 private:
  FakeNetwork& network_;
};

struct LaunchRecord {
  std::vector<fs::path> started;
  bool succeed = true;
  // Bytes of the package as the installer would have read them when started.
  std::vector<std::string> contents;
};

class RecordingLauncher final : public InstallerLauncher {
 public:
  explicit RecordingLauncher(LaunchRecord& record) : record_(record) {}
  bool start_install(const fs::path& package) override {
    record_.started.push_back(package);
    std::ifstream in(package, std::ios::binary);
    record_.contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return record_.succeed;
  }
  bool keeps_staged_files() const override { return true; }

 private:
  LaunchRecord& record_;
};

class UpdateServiceTest : public ::testing::Test {
 protected:
  UpdateServiceTest() {
    network.package = bytes_of("package bytes \x01\x02");
    network.feed = feed_for("1.0.8", network.package);
  }

  CreatedUpdateService make(InstallerStager stager = stage_installer) {
    UpdateServiceParts parts;
    parts.temporary_folder = temp.path();
    parts.fetcher = std::make_unique<FakeFetcher>(network);
    parts.launcher = std::make_unique<RecordingLauncher>(launches);
    parts.stager = std::move(stager);
    parts.feed_url = std::string(kFeedUrl);
    parts.release_prefix = std::string(kPrefix);
    auto created = new_update_service(std::move(parts));
    EXPECT_TRUE(created.has_value());
    return std::move(*created);
  }

  std::vector<fs::path> staging_folders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(temp.path())) found.push_back(entry.path());
    return found;
  }

  test::TempFolder temp{"update"};
  FakeNetwork network;
  LaunchRecord launches;
};

TEST_F(UpdateServiceTest, VersionsNotNewerAreUpToDate) {
  for (std::string_view version : {"1.0.7", "1.0.7-rc.1", "1.0.7+build.9", "0.9.9"}) {
    network.feed = feed_for(version, network.package);
    auto created = make();
    EXPECT_EQ(created.service->check_and_stage_update(), UpdateOutcome::UpToDate) << version;
  }
  EXPECT_TRUE(staging_folders().empty());
  for (const std::string& request : network.requests) EXPECT_EQ(request, kFeedUrl);
}

TEST_F(UpdateServiceTest, StagesPrivatelyThenInstallsAndKeepsTheFiles) {
  auto created = make();
  ASSERT_EQ(created.service->check_and_stage_update(), UpdateOutcome::UpdateReady);
  ASSERT_EQ(network.requests.size(), 2u);
  EXPECT_EQ(network.requests[1], std::string(kPrefix) + "v1.0.8/Rararodar.Installer.deb");
  EXPECT_EQ(network.allow_lists[0].hosts, std::vector<std::string>{"feed.example.org"});
  EXPECT_EQ(network.allow_lists[1].hosts,
            std::vector<std::string>(kReleaseDownloadHosts.begin(), kReleaseDownloadHosts.end()));

  auto folders = staging_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(folders[0].filename().string().starts_with("Rararodar-MSI-"));
  EXPECT_EQ(folders[0].filename().string().size(), 14u + 36u);
  struct stat folder_info {}, file_info{};
  ASSERT_EQ(::lstat(folders[0].c_str(), &folder_info), 0);
  ASSERT_EQ(::lstat((folders[0] / "Rararodar.Installer.deb").c_str(), &file_info), 0);
  EXPECT_EQ(folder_info.st_mode & 07777, 0700u);
  EXPECT_EQ(file_info.st_mode & 07777, 0600u);
  EXPECT_TRUE(S_ISREG(file_info.st_mode));

  // Staged already: answered without a request.
  EXPECT_EQ(created.service->check_and_stage_update(), UpdateOutcome::UpdateReady);
  EXPECT_EQ(network.requests.size(), 2u);

  EXPECT_EQ(created.service->apply_staged_update(), UpdateOutcome::InstallerStarted);
  ASSERT_EQ(launches.started.size(), 1u);
  EXPECT_EQ(launches.started[0], folders[0] / "Rararodar.Installer.deb");
  EXPECT_EQ(launches.contents[0], "package bytes \x01\x02");

  // Started is final, and the installer still needs the files after the service is gone.
  EXPECT_EQ(created.service->apply_staged_update(), UpdateOutcome::Failed);
  EXPECT_EQ(created.service->check_and_stage_update(), UpdateOutcome::Failed);
  created.service.reset();
  EXPECT_TRUE(fs::exists(launches.started[0]));
}

TEST_F(UpdateServiceTest, TamperedStagedPackageFailsAndIsRemoved) {
  auto created = make();
  ASSERT_EQ(created.service->check_and_stage_update(), UpdateOutcome::UpdateReady);
  fs::path folder = staging_folders().at(0);
  {
    std::fstream file(folder / "Rararodar.Installer.deb", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(3);
    file.put('X');
  }
  EXPECT_EQ(created.service->apply_staged_update(), UpdateOutcome::Failed);
  EXPECT_TRUE(launches.started.empty());
  EXPECT_FALSE(fs::exists(folder));
  // Nothing staged any more: the next check downloads again.
  EXPECT_EQ(created.service->check_and_stage_update(), UpdateOutcome::UpdateReady);
  EXPECT_EQ(network.requests.size(), 4u);
}

TEST_F(UpdateServiceTest, DigestMismatchEmptyOrRefusedPackageStagesNothing) {
  struct Case {
    const char* name;
    std::string feed;
    Bytes package;
    std::optional<UpdateErrorKind> failure;
    UpdateOutcome outcome;
  };
  Bytes good = network.package;
  const Case cases[] = {
      {"digest differs", feed_for("1.0.8", bytes_of("other")), good, std::nullopt, UpdateOutcome::Failed},
      {"empty package", feed_for("1.0.8", Bytes{}), Bytes{}, std::nullopt, UpdateOutcome::Failed},
      {"feed rejected", "<item/>", good, std::nullopt, UpdateOutcome::Failed},
      {"download refused", feed_for("1.0.8", good), good, UpdateErrorKind::TooManyRedirects, UpdateOutcome::Failed},
      {"download cancelled", feed_for("1.0.8", good), good, UpdateErrorKind::Cancelled, UpdateOutcome::Cancelled},
  };
  for (const Case& c : cases) {
    network.feed = c.feed;
    network.package = c.package;
    network.package_failure = c.failure;
    auto created = make();
    EXPECT_EQ(created.service->check_and_stage_update(), c.outcome) << c.name;
    EXPECT_TRUE(staging_folders().empty()) << c.name;
    EXPECT_EQ(created.service->apply_staged_update(), UpdateOutcome::Failed) << c.name;
  }
}

TEST_F(UpdateServiceTest, CancelBeforeStartSendsNothing) {
  auto created = make();
  created.cancel_flag->store(1);
  EXPECT_EQ(created.service->check_and_stage_update(), UpdateOutcome::Cancelled);
  EXPECT_TRUE(network.requests.empty());
  EXPECT_EQ(created.service->apply_staged_update(), UpdateOutcome::Cancelled);
}

TEST_F(UpdateServiceTest, CancelDuringDownloadOrStagingLeavesNothing) {
  network.cancel_during_package = true;
  auto created = make();
  EXPECT_EQ(created.service->check_and_stage_update(), UpdateOutcome::Cancelled);
  EXPECT_TRUE(staging_folders().empty());

  network.cancel_during_package = false;
  std::vector<fs::path> staged_folders;
  UpdateCancelFlag flag;
  auto cancelling_stager = [&](const fs::path& folder, std::span<const std::byte> package, const Sha256Digest& digest) {
    auto staged = stage_installer(folder, package, digest);
    if (staged) staged_folders.push_back(staged->folder());
    flag->store(1);  // the user cancels while the file is being written
    return staged;
  };
  auto second = make(cancelling_stager);
  flag = second.cancel_flag;
  EXPECT_EQ(second.service->check_and_stage_update(), UpdateOutcome::Cancelled);
  ASSERT_EQ(staged_folders.size(), 1u);
  EXPECT_FALSE(fs::exists(staged_folders[0]));
  EXPECT_TRUE(staging_folders().empty());
}

TEST_F(UpdateServiceTest, LauncherFailureDiscardsTheStagedPackage) {
  launches.succeed = false;
  auto created = make();
  ASSERT_EQ(created.service->check_and_stage_update(), UpdateOutcome::UpdateReady);
  EXPECT_EQ(created.service->apply_staged_update(), UpdateOutcome::Failed);
  EXPECT_TRUE(staging_folders().empty());
}

TEST_F(UpdateServiceTest, UnreleasedServiceDiscardsItsStagedPackage) {
  auto created = make();
  ASSERT_EQ(created.service->check_and_stage_update(), UpdateOutcome::UpdateReady);
  created.service.reset();
  EXPECT_TRUE(staging_folders().empty());
}

TEST(UpdateServiceCreation, RefusesAnInvalidRunningVersion) {
  UpdateServiceParts parts;
  parts.running_version = "1.0";
  EXPECT_EQ(kind_of(new_update_service(std::move(parts))), UpdateErrorKind::VersionInvalid);
}

// --- staging on its own ---

TEST(UpdateStagingTest, TwoStagingsUseTwoFoldersAndFailuresLeaveNothing) {
  test::TempFolder temp("staging");
  Bytes package = bytes_of("abc");
  auto first = stage_installer(temp.path(), package, sha256_of_bytes(package));
  auto second = stage_installer(temp.path(), package, sha256_of_bytes(package));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->folder(), second->folder());

  EXPECT_EQ(kind_of(stage_installer(temp.path(), package, sha256_of_bytes(bytes_of("abd")))),
            UpdateErrorKind::DigestMismatch);
  EXPECT_EQ(kind_of(stage_installer(temp.path() / "missing", package, sha256_of_bytes(package))),
            UpdateErrorKind::FileFailure);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST(UpdateStagingTest, FileHashMatchesMemoryHashAndStopsPastTheLimit) {
  test::TempFolder temp("hash");
  fs::path path = temp.path() / "p";
  std::string text(200000, 'q');
  std::ofstream(path, std::ios::binary) << text;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  auto digest = sha256_of_file(fd.get());
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, sha256(text));

  // A sparse file one byte past the limit is refused without writing half a gigabyte.
  fs::path big = temp.path() / "big";
  { std::ofstream(big, std::ios::binary); }
  fs::resize_file(big, kMaxStagedPackage + 1);
  FileDescriptor big_fd(::open(big.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(kind_of(sha256_of_file(big_fd.get())), UpdateErrorKind::FileFailure);
  EXPECT_EQ(kind_of(sha256_of_file(-1)), UpdateErrorKind::FileFailure);
}

}  // namespace
}  // namespace rararodar
