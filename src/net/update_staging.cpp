#include "net/update_staging.h"

#include "common/try.h"

#include "common/random.h"
#include "net/update_endpoints.h"

#include <cerrno>
#include <cstdlib>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rararodar {
namespace {

constexpr size_t kHashBlock = 65536;

std::unexpected<UpdateErrorKind> file_failure() { return std::unexpected(UpdateErrorKind::FileFailure); }

bool write_all(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

StagedUpdate::StagedUpdate(StagedUpdate&& other) noexcept
    : folder_(std::move(other.folder_)),
      package_(std::move(other.package_)),
      digest_(other.digest_),
      keep_(other.keep_),
      file_created_(other.file_created_),
      owned_(other.owned_) {
  other.owned_ = false;
}

void StagedUpdate::discard() noexcept {
  if (!owned_ || keep_) return;
  owned_ = false;
  if (file_created_) ::unlink(package_.c_str());
  ::rmdir(folder_.c_str());  // only when empty: nothing else in it is ever deleted
}

Sha256Digest sha256_of_bytes(std::span<const std::byte> bytes) { return sha256(bytes); }

std::expected<Sha256Digest, UpdateErrorKind> sha256_of_file(int fd) {
  Sha256Hasher hasher;
  std::vector<std::byte> block(kHashBlock);
  uint64_t total = 0;
  while (true) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return file_failure();
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    if (total > kMaxStagedPackage) return file_failure();
    hasher.update(std::span(block.data(), static_cast<size_t>(got)));
  }
  return hasher.finish();
}

std::expected<StagedUpdate, UpdateErrorKind> stage_installer(const std::filesystem::path& temporary_folder,
                                                             std::span<const std::byte> package,
                                                             const Sha256Digest& expected) {
  auto identity = new_uuid_v4();
  if (!identity) return file_failure();
  std::filesystem::path folder = temporary_folder / ("Rararodar-MSI-" + format_uuid_lower(*identity));
  if (::mkdir(folder.c_str(), 0700) != 0) return file_failure();
  // From here on dropping `staged` removes what was made.
  StagedUpdate staged(folder, folder / std::string(kInstallerPackageName), expected);

  {
    FileDescriptor file(::open(staged.package_path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) return file_failure();
    staged.mark_file_created();
    if (!write_all(file.get(), package) || ::fsync(file.get()) != 0) return file_failure();
  }
  FileDescriptor reread(::open(staged.package_path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!reread.valid()) return file_failure();
  if (RARARODAR_TRY(sha256_of_file(reread.get())) != expected) return std::unexpected(UpdateErrorKind::DigestMismatch);
  return staged;
}

std::filesystem::path temporary_folder() {
  const char* configured = std::getenv("TMPDIR");
  if (configured && configured[0] == '/') return configured;
  return "/tmp";
}

}  // namespace rararodar
