#pragma once

#include "common/digest.h"
#include "common/file_descriptor.h"
#include "net/update_error.h"

#include <expected>
#include <filesystem>
#include <span>

namespace rararodar {

inline constexpr uint64_t kMaxStagedPackage = 536870912;

// A verified package in a private folder of its own. Dropping it deletes the file and the folder unless
// it was kept for the installer.
class StagedUpdate {
 public:
  StagedUpdate(std::filesystem::path folder, std::filesystem::path package, const Sha256Digest& digest)
      : folder_(std::move(folder)), package_(std::move(package)), digest_(digest) {}
  ~StagedUpdate() { discard(); }
  StagedUpdate(StagedUpdate&& other) noexcept;
  StagedUpdate& operator=(StagedUpdate&&) = delete;
  StagedUpdate(const StagedUpdate&) = delete;
  StagedUpdate& operator=(const StagedUpdate&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& package_path() const { return package_; }
  const Sha256Digest& digest() const { return digest_; }
  void keep() { keep_ = true; }
  void mark_file_created() { file_created_ = true; }

 private:
  void discard() noexcept;

  std::filesystem::path folder_;
  std::filesystem::path package_;
  Sha256Digest digest_;
  bool keep_ = false;
  bool file_created_ = false;
  bool owned_ = true;  // false once moved from
};

Sha256Digest sha256_of_bytes(std::span<const std::byte> bytes);
// Everything read from `fd` until its end; FileFailure on a read error or past the package size limit.
[[nodiscard]] std::expected<Sha256Digest, UpdateErrorKind> sha256_of_file(int fd);

// Writes the package to "<temporary folder>/Rararodar-MSI-<uuid>/<package name>" (folder 0700, file 0600,
// neither followed through a link nor reused), then hashes it again from disk. FileFailure or
// DigestMismatch; nothing is left behind on failure.
[[nodiscard]] std::expected<StagedUpdate, UpdateErrorKind> stage_installer(const std::filesystem::path& temporary_folder,
                                                                           std::span<const std::byte> package,
                                                                           const Sha256Digest& expected);

// $TMPDIR when it names an absolute path, else /tmp.
std::filesystem::path temporary_folder();

}  // namespace rararodar
