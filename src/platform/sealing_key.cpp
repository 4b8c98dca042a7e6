/*
 * Keeps a random key in a file inside a private folder, loading it or creating it on first use. A
 * load checks the folder, opens the file and judges the open descriptor before reading, so checks
 * and bytes concern the same file. Creation writes a temporary file, moves it into place without
 * replacing anything, and then loads through the same checks. Key bytes held in memory are wiped
 * when their holder is moved from or destroyed.
 */
#include "platform/sealing_key.h"

#include "common/file_descriptor.h"
#include "common/file_writing.h"

#include "common/atomic_file.h"
#include "common/hex.h"
#include "common/random.h"
#include "common/secret_buffer.h"
#include "common/try.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace rararodar {

namespace fs = std::filesystem;

// Moving copies the bytes, so the source is wiped to leave a single holder.
SealingKey::SealingKey(SealingKey&& other) noexcept : bytes_(other.bytes_) {
  secure_wipe(other.bytes_.data(), other.bytes_.size());
}

SealingKey& SealingKey::operator=(SealingKey&& other) noexcept {
  // Without this test, a self-move would wipe the only copy.
  if (this != &other) {
    bytes_ = other.bytes_;
    secure_wipe(other.bytes_.data(), other.bytes_.size());
  }
  return *this;
}

SealingKey::~SealingKey() { secure_wipe(bytes_.data(), bytes_.size()); }

namespace {

// A relative HOME is ignored; the password entry of the effective user is asked next, under the
// same absolute-path rule.
std::optional<fs::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return fs::path(home);
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/') {
    return fs::path(entry->pw_dir);
  }
  return std::nullopt;
}

// Short reads are continued: 32 bytes may come as 20 and then 12. End of data before `size` counts
// as failure, and an interrupted read is retried.
bool read_exactly(int fd, std::byte* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Success means that some key is in place, not necessarily this one, so the caller must load the
// file to learn which.
[[nodiscard]] std::expected<void, SealingKeyError> publish_new_key(const fs::path& folder, const fs::path& key_path) {
  SealingKey key;
  if (!fill_random(key.bytes())) return std::unexpected(SealingKeyError::Random);
  // Eight random bytes become 16 hex digits in the temporary name, keeping concurrent creators
  // apart. The file shares the key's folder, as a rename cannot cross file systems.
  std::array<std::byte, 8> tag{};
  if (!fill_random(tag)) return std::unexpected(SealingKeyError::Random);
  const fs::path temporary = folder / ("." + std::string(kSealingKeyFileName) + "." + hex_encode_lower(tag) + ".tmp");

  {
    // O_EXCL refuses a name already present, and mode 0600 keeps other users out from the moment
    // the file exists.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return std::unexpected(SealingKeyError::Io);
    const std::string_view bytes(reinterpret_cast<const char*>(key.bytes().data()), key.bytes().size());
    // Synced before the rename, so that a crash does not leave the final name on a file whose
    // bytes never reached the disk.
    const bool written = write_all(fd.get(), bytes).has_value() && ::fsync(fd.get()) == 0;
    if (!written) {
      ::unlink(temporary.c_str());
      return std::unexpected(SealingKeyError::Io);
    }
  }
  // Put in place only where no key is yet, and never under two names: a process reading the key while link()
  // leaves it a second name would refuse it as hard-linked. link() is kept for file systems without the flag.
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, key_path.c_str(), RENAME_NOREPLACE) != 0) {
    // Saved at once, because the later calls may overwrite errno.
    int failure = errno;
    if (failure == EINVAL || failure == ENOSYS) failure = ::link(temporary.c_str(), key_path.c_str()) == 0 ? 0 : errno;
    ::unlink(temporary.c_str());
    // EEXIST means another creator came first: its key stays, and this one is dropped with the
    // temporary file.
    if (failure != 0 && failure != EEXIST) return std::unexpected(SealingKeyError::Io);
  }
  // Best effort: the key is in place either way.
  (void)fsync_folder(folder);
  return {};
}

}  // namespace

std::string describe(SealingKeyError error, const fs::path& folder) {
  const std::string key = (folder / kSealingKeyFileName).string();
  const std::string start_over = "; or remove it, and enter the stored keys and consents again";
  switch (error) {
    case SealingKeyError::NoStateFolder: return "no folder for the sealing key: set HOME or XDG_STATE_HOME";
    case SealingKeyError::FolderUnsafe:
      return "the sealing key folder " + folder.string() + " is not a private folder of yours: make it one (chmod 700)";
    case SealingKeyError::Missing: return "the sealing key " + key + " is missing: enter the stored keys and consents again";
    case SealingKeyError::Unsafe:
      return "the sealing key " + key + " is not a regular 32-byte file of yours: remove it, and enter the " +
             "stored keys and consents again";
    case SealingKeyError::HardLinked:
      return "the sealing key " + key + " has other names (hard links): remove the other names" + start_over;
    case SealingKeyError::ReadableByOthers:
      return "the sealing key " + key + " can be read by other users: make it private with chmod 600" + start_over;
    case SealingKeyError::Io: return "the sealing key " + key + " could not be read or written";
    case SealingKeyError::Random: return "no random bytes for a new sealing key";
  }
  return "the sealing key cannot be used";
}

// With HOME=/home/u and no absolute XDG_STATE_HOME, the result is /home/u/.local/state/rararodar.
std::expected<fs::path, SealingKeyError> default_sealing_key_folder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    return fs::path(state) / "rararodar";
  }
  auto home = home_folder();
  if (!home) return std::unexpected(SealingKeyError::NoStateFolder);
  return *home / ".local" / "state" / "rararodar";
}

std::expected<SealingKey, SealingKeyError> load_sealing_key(const fs::path& folder) {
  if (!ensure_private_folder(folder)) return std::unexpected(SealingKeyError::FolderUnsafe);
  const fs::path key_path = folder / kSealingKeyFileName;
  // Non-blocking, so a FIFO in the key's place cannot hold the caller; it is refused as not regular.
  FileDescriptor fd(::open(key_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::unexpected(SealingKeyError::Missing);
    // With O_NOFOLLOW, a symbolic link in the key's place fails with ELOOP.
    if (errno == ELOOP) return std::unexpected(SealingKeyError::Unsafe);
    return std::unexpected(SealingKeyError::Io);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(SealingKeyError::Io);
  // The size must match exactly, so a truncated or extended file is refused before any byte is
  // used.
  const bool own_key_file = S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                            info.st_size == static_cast<off_t>(kSealingKeyBytes);
  if (!own_key_file) return std::unexpected(SealingKeyError::Unsafe);
  // Another name for the file may sit where others can reach it, or outlive a removal of this one.
  if (info.st_nlink != 1) return std::unexpected(SealingKeyError::HardLinked);
  // Any group or other permission bit refuses the key: 0640 & 077 leaves 040, while 0600 and 0400
  // leave 0.
  if ((info.st_mode & 077) != 0) return std::unexpected(SealingKeyError::ReadableByOthers);
  SealingKey key;
  if (!read_exactly(fd.get(), key.bytes().data(), key.bytes().size())) return std::unexpected(SealingKeyError::Io);
  return key;
}

std::expected<SealingKey, SealingKeyError> load_or_create_sealing_key(const fs::path& folder) {
  auto existing = load_sealing_key(folder);
  // Only a missing file leads to creation. Any other error is returned as it is, so an existing
  // but refused key is never replaced here.
  if (existing || existing.error() != SealingKeyError::Missing) return existing;
  RARARODAR_TRY(publish_new_key(folder, folder / kSealingKeyFileName));
  // Reading back from disk gives creators that ran at the same time the one key that was put in
  // place.
  return load_sealing_key(folder);
}

}  // namespace rararodar
