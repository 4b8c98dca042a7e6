#pragma once

#include "common/program_version.h"
#include "net/update_address.h"
#include "net/update_endpoints.h"
#include "net/update_staging.h"
#include "platform/installer_launcher.h"
#include "net/transport_stream.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace rararodar {

enum class UpdateOutcome : uint8_t {
  NotRun = 0,  // only the page's state before any operation
  UpToDate = 1,
  UpdateReady = 2,
  InstallerStarted = 3,
  Disabled = 4,  // only for builds that do not check
  Failed = 5,
  Cancelled = 6,
};

UpdateOutcome outcome_of(UpdateErrorKind kind);

using UpdateCancelFlag = std::shared_ptr<std::atomic<uint8_t>>;

class UpdateResourceFetcher {
 public:
  virtual ~UpdateResourceFetcher() = default;
  [[nodiscard]] virtual std::expected<Bytes, UpdateErrorKind> fetch_update_resource(
      std::string_view address, const HostAllowList& allow_list, uint64_t body_limit,
      const std::atomic<uint8_t>& cancel_flag) = 0;
};

// Verified TLS to the real hosts.
std::unique_ptr<UpdateResourceFetcher> https_update_fetcher();

using InstallerStager = std::function<std::expected<StagedUpdate, UpdateErrorKind>(
    const std::filesystem::path& temporary_folder, std::span<const std::byte> package, const Sha256Digest& expected)>;

class UpdateService {
 public:
  virtual ~UpdateService() = default;
  // Reads the feed and, for a newer release, downloads, verifies and stages its package.
  virtual UpdateOutcome check_and_stage_update() = 0;
  // Verifies the staged package again and starts the installer on it.
  virtual UpdateOutcome apply_staged_update() = 0;
};

struct UpdateServiceParts {
  std::string_view running_version = program_version();
  std::filesystem::path temporary_folder = rararodar::temporary_folder();
  std::unique_ptr<UpdateResourceFetcher> fetcher;
  std::unique_ptr<InstallerLauncher> launcher;
  InstallerStager stager = stage_installer;
  std::string feed_url = std::string(kUpdateFeedUrl);
  std::string release_prefix = std::string(kReleasePrefix);
};

struct CreatedUpdateService {
  std::unique_ptr<UpdateService> service;
  UpdateCancelFlag cancel_flag;  // the caller's reference; setting it asks the running operation to stop
};

// VersionInvalid when the running version text is not a release version.
[[nodiscard]] std::expected<CreatedUpdateService, UpdateErrorKind> new_update_service(UpdateServiceParts parts);
// The program's service: real fetcher, desktop package installer, $TMPDIR.
[[nodiscard]] std::expected<CreatedUpdateService, UpdateErrorKind> new_update_service();

}  // namespace rararodar
