#include "ai/consent_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "common/atomic_file.h"
#include "common/file_descriptor.h"
#include "common/file_writing.h"
#include "common/json_record.h"
#include "common/random.h"
#include "common/try.h"

namespace rararodar {
namespace fs = std::filesystem;

namespace {

std::unexpected<NetworkErrorKind> unusable() { return std::unexpected(NetworkErrorKind::ConsentUnusable); }

bool is_lower_hex_binding(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string> new_guid_text() {
  auto uuid = new_uuid_v4();
  if (!uuid) return std::nullopt;
  return format_uuid_upper(*uuid);
}

// Holds an exclusive flock on the lock file until it is released by the move-and-delete below.
struct HeldLockFile {
  FileDescriptor fd;
  fs::path path;
  std::string token;
};

[[nodiscard]] AiResult<HeldLockFile> acquire_lock_file(const fs::path& lock_path) {
  auto token = new_guid_text();
  if (!token) return unusable();
  FileDescriptor fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return unusable();
  // Held: another saver is in the middle of its save. Free: nobody, or a saver that ended without cleaning
  // up, whose file is taken over.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return unusable();
  // A saver that released between our open and our flock moved this file away: it no longer guards the path.
  struct stat held{}, named{};
  if (::fstat(fd.get(), &held) != 0 || ::lstat(lock_path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
      held.st_dev != named.st_dev) {
    return unusable();
  }
  if (::ftruncate(fd.get(), 0) != 0 || !write_all(fd.get(), *token) || ::fsync(fd.get()) != 0) return unusable();
  return HeldLockFile{std::move(fd), lock_path, std::move(*token)};
}

// Moves the lock file aside and deletes it only when it still holds our token. The flock ends with the
// descriptor, after the file left the lock path.
void release_lock_file(HeldLockFile lock) {
  auto guid = new_guid_text();
  if (!guid) return;
  const fs::path release_path = replace_consent_extension(lock.path, "release-" + *guid);
  if (::rename(lock.path.c_str(), release_path.c_str()) != 0) return;
  auto moved = read_file_bounded(release_path, lock.token.size() + 1);
  if (moved && *moved == lock.token) ::unlink(release_path.c_str());
}

}  // namespace

fs::path replace_consent_extension(const fs::path& path, std::string_view extension) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  const std::string replaced =
      dot == std::string::npos ? name + "." + std::string(extension) : name.substr(0, dot + 1) + std::string(extension);
  return path.parent_path() / replaced;
}

fs::path text_consent_path(const fs::path& general_path, std::string_view purpose) {
  return replace_consent_extension(general_path, "text-" + sha256_hex(purpose) + ".consent.json");
}

fs::path image_consent_path(const fs::path& general_path) {
  return replace_consent_extension(general_path, "image-consent.json");
}

std::string encode_consent_document(const AiConsentDocument& document) {
  return R"({"schema":")" + std::string(kConsentSchema) + R"(","binding":")" + document.binding +
         R"(","granted":)" + (document.granted ? "true" : "false") + R"(,"revision":)" +
         std::to_string(document.revision) + "}";
}

std::optional<AiConsentDocument> decode_consent_document(std::string_view bytes) {
  std::string schema;
  AiConsentDocument document;
  JsonRecordReader reader(bytes);
  JsonRecordMap map(reader, "Document");
  map.field("schema", schema)
      .field("binding", document.binding)
      .field("granted", document.granted)
      .field("revision", document.revision);
  auto read = map.read();
  if (read) read = reader.finish();
  if (!read || schema != kConsentSchema || !is_lower_hex_binding(document.binding) || document.revision == 0) {
    return std::nullopt;
  }
  return document;
}

AiResult<ConsentFileBytes> read_consent_file(const fs::path& path) {
  auto bytes = read_file_bounded(path, kMaxConsentFileBytes);
  if (!bytes) {
    if (bytes.error() != ReadFileError::NotFound) return unusable();
    bytes = std::string();
  }
  ConsentFileBytes file{std::move(*bytes), {}};
  file.digest = sha256(file.bytes);
  return file;
}

AiResult<std::optional<AiConsentDocument>> FileConsentStore::load() {
  auto file = RARARODAR_TRY(read_consent_file(path_));
  std::optional<AiConsentDocument> document;
  if (!file.bytes.empty()) {
    document = decode_consent_document(file.bytes);
    if (!document) return unusable();
  }
  std::lock_guard lock(mutex_);
  cache_ = Cache{document ? CacheState::Present : CacheState::Absent, document ? document->revision : 0, file.digest};
  return document;
}

AiResult<void> FileConsentStore::save(std::optional<uint64_t> expected_revision, const AiConsentDocument& document) {
  const fs::path folder = path_.parent_path();
  if (folder.empty() || !create_folder_chain(folder)) return unusable();
  auto lock = RARARODAR_TRY(acquire_lock_file(replace_consent_extension(path_, "consent.lock")));
  auto outcome = save_holding_lock(expected_revision, document);
  release_lock_file(std::move(lock));
  return outcome;
}

AiResult<void> FileConsentStore::save_holding_lock(std::optional<uint64_t> expected_revision,
                                                   const AiConsentDocument& document) {
  auto file = RARARODAR_TRY(read_consent_file(path_));
  Cache taken;
  {
    std::lock_guard lock(mutex_);
    taken = std::exchange(cache_, Cache{});
  }
  if (taken.state == CacheState::NotLoaded) return unusable();
  const bool matches = expected_revision ? taken.state == CacheState::Present && taken.revision == *expected_revision
                                         : taken.state == CacheState::Absent;
  if (!matches || file.digest != taken.fingerprint) return unusable();
  if (!write_file_atomically(path_, encode_consent_document(document))) return unusable();
  return {};
}

}  // namespace rararodar
