#include "net/update_service.h"

#include "net/update_download.h"
#include "net/update_feed.h"

#include <fcntl.h>

namespace rararodar {
namespace {

class HttpsUpdateFetcher final : public UpdateResourceFetcher {
 public:
  std::expected<Bytes, UpdateErrorKind> fetch_update_resource(std::string_view address,
                                                              const HostAllowList& allow_list, uint64_t body_limit,
                                                              const std::atomic<uint8_t>& cancel_flag) override {
    return rararodar::fetch_update_resource(address, allow_list, body_limit, cancel_flag);
  }
};

class StagingUpdateService final : public UpdateService {
 public:
  StagingUpdateService(ReleaseVersion current, UpdateServiceParts parts, UpdateCancelFlag cancel)
      : current_(std::move(current)), parts_(std::move(parts)), cancel_(std::move(cancel)) {}

  UpdateOutcome check_and_stage_update() override {
    if (installer_started_) return UpdateOutcome::Failed;
    if (staged_) return UpdateOutcome::UpdateReady;
    if (cancelled()) return UpdateOutcome::Cancelled;

    auto feed_hosts = allow_list_for_url(parts_.feed_url);
    if (!feed_hosts) return outcome_of(feed_hosts.error());
    auto feed = parts_.fetcher->fetch_update_resource(parts_.feed_url, *feed_hosts, kFeedBodyLimit, *cancel_);
    if (!feed) return outcome_of(feed.error());
    if (cancelled()) return UpdateOutcome::Cancelled;

    std::string_view feed_text(reinterpret_cast<const char*>(feed->data()), feed->size());
    auto entry = parse_update_feed(feed_text, parts_.release_prefix);
    if (!entry) return UpdateOutcome::Failed;
    if (compare_release_versions(entry->version, current_) != std::strong_ordering::greater)
      return UpdateOutcome::UpToDate;

    auto release_hosts = allow_list_for_hosts(kReleaseDownloadHosts, kUpdateRedirectLimit);
    if (!release_hosts) return outcome_of(release_hosts.error());
    auto package =
        parts_.fetcher->fetch_update_resource(entry->installer_url, *release_hosts, kPackageBodyLimit, *cancel_);
    if (!package) return outcome_of(package.error());
    if (cancelled()) return UpdateOutcome::Cancelled;
    if (package->empty() || package->size() > kPackageBodyLimit) return UpdateOutcome::Failed;
    if (sha256_of_bytes(*package) != entry->digest) return UpdateOutcome::Failed;

    auto staged = parts_.stager(parts_.temporary_folder, *package, entry->digest);
    if (!staged) return outcome_of(staged.error());
    if (cancelled()) return UpdateOutcome::Cancelled;  // `staged` goes out of scope: file and folder removed
    staged_.emplace(std::move(*staged));
    return UpdateOutcome::UpdateReady;
  }

  UpdateOutcome apply_staged_update() override {
    if (installer_started_) return UpdateOutcome::Failed;
    UpdateOutcome outcome = verify_and_start();
    if (outcome != UpdateOutcome::InstallerStarted) staged_.reset();  // a new check is needed before the next apply
    return outcome;
  }

 private:
  bool cancelled() const { return is_cancel_flag_set(*cancel_); }

  UpdateOutcome verify_and_start() {
    if (cancelled()) return UpdateOutcome::Cancelled;
    if (!staged_) return UpdateOutcome::Failed;
    // Held open until the installer has started, so the bytes hashed are the file's current bytes.
    FileDescriptor package(::open(staged_->package_path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!package.valid()) return UpdateOutcome::Failed;
    auto digest = sha256_of_file(package.get());
    if (!digest || *digest != staged_->digest()) return UpdateOutcome::Failed;
    if (cancelled()) return UpdateOutcome::Cancelled;
    if (!parts_.launcher->start_install(staged_->package_path())) return UpdateOutcome::Failed;
    installer_started_ = true;
    if (parts_.launcher->keeps_staged_files()) staged_->keep();
    return UpdateOutcome::InstallerStarted;
  }

  ReleaseVersion current_;
  UpdateServiceParts parts_;
  UpdateCancelFlag cancel_;
  std::optional<StagedUpdate> staged_;
  bool installer_started_ = false;
};

}  // namespace

UpdateOutcome outcome_of(UpdateErrorKind kind) {
  return kind == UpdateErrorKind::Cancelled ? UpdateOutcome::Cancelled : UpdateOutcome::Failed;
}

std::unique_ptr<UpdateResourceFetcher> https_update_fetcher() { return std::make_unique<HttpsUpdateFetcher>(); }

std::expected<CreatedUpdateService, UpdateErrorKind> new_update_service(UpdateServiceParts parts) {
  auto current = parse_semver(parts.running_version);
  if (!current) return std::unexpected(UpdateErrorKind::VersionInvalid);
  auto cancel = std::make_shared<std::atomic<uint8_t>>(0);
  auto service = std::make_unique<StagingUpdateService>(std::move(*current), std::move(parts), cancel);
  return CreatedUpdateService{std::move(service), std::move(cancel)};
}

std::expected<CreatedUpdateService, UpdateErrorKind> new_update_service() {
  UpdateServiceParts parts;
  parts.fetcher = https_update_fetcher();
  parts.launcher = desktop_package_installer();
  return new_update_service(std::move(parts));
}

}  // namespace rararodar
