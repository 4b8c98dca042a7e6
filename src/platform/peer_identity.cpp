#include "platform/peer_identity.h"

#include "common/digest.h"
#include "common/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <map>
#include <mutex>
#include <tuple>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace rararodar {
namespace {

std::optional<std::string> read_small_file(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buffer, static_cast<size_t>(n));
    if (out.size() > 65536) return std::nullopt;
  }
}

template <typename Int>
std::optional<Int> parse_number(std::string_view text) {
  Int value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Field 22 of /proc/<pid>/stat: clock ticks after boot. The command name in field 2 may hold spaces and
// parentheses, so fields are counted after its last ')'.
std::optional<uint64_t> start_time_ticks(pid_t pid) {
  const auto stat = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  const size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(close + 1));
  std::string field;
  for (int index = 3; fields >> field; ++index) {
    if (index == 22) return parse_number<uint64_t>(field);
  }
  return std::nullopt;
}

std::optional<uint32_t> effective_uid(pid_t pid) {
  const auto status = read_small_file("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  std::istringstream lines(*status);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("Uid:")) continue;
    std::istringstream ids(line.substr(4));
    uint32_t real = 0;
    uint32_t effective = 0;
    if (ids >> real >> effective) return effective;
    return std::nullopt;
  }
  return std::nullopt;
}

uint32_t login_session(pid_t pid) {
  const auto text = read_small_file("/proc/" + std::to_string(pid) + "/sessionid");
  if (!text) return kNoLoginSession;
  std::string_view trimmed(*text);
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) trimmed.remove_suffix(1);
  return parse_number<uint32_t>(trimmed).value_or(kNoLoginSession);
}

// Hashing the whole executable dominates a peer check (the program's own image is large), and both ends
// check the same few images again and again. A digest is reused only while the file is the very one it was
// made from: same device and inode, size, and modification and change times (the change time cannot be
// set back by anyone, so a rewrite in place always shows).
using ImageKey = std::tuple<dev_t, ino_t, off_t, int64_t, int64_t, int64_t, int64_t>;

std::optional<ImageKey> image_key(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return ImageKey{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                  st.st_ctim.tv_nsec};
}

class ImageDigestCache {
 public:
  std::optional<std::array<std::byte, 32>> find(const ImageKey& key) {
    std::lock_guard lock(mutex_);
    const auto found = digests_.find(key);
    if (found == digests_.end()) return std::nullopt;
    return found->second;
  }
  void keep(const ImageKey& key, const std::array<std::byte, 32>& digest) {
    std::lock_guard lock(mutex_);
    if (digests_.size() >= kLimit) digests_.clear();
    digests_.insert_or_assign(key, digest);
  }

 private:
  static constexpr size_t kLimit = 64;
  std::mutex mutex_;
  std::map<ImageKey, std::array<std::byte, 32>> digests_;
};

ImageDigestCache& image_digest_cache() {
  static ImageDigestCache cache;
  return cache;
}

std::optional<std::array<std::byte, 32>> hash_file(int fd) {
  Sha256Hasher hasher;
  std::vector<std::byte> buffer(65536);
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return hasher.finish();
    hasher.update(std::span<const std::byte>(buffer.data(), static_cast<size_t>(n)));
  }
}

std::optional<std::array<std::byte, 32>> executable_digest(pid_t pid) {
  // /proc/<pid>/exe opens the very file the process runs, even after a rename.
  FileDescriptor fd(::open(("/proc/" + std::to_string(pid) + "/exe").c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  const auto before = image_key(fd.get());
  if (before) {
    if (auto known = image_digest_cache().find(*before)) return known;
  }
  const auto digest = hash_file(fd.get());
  // Kept only when the file did not change while it was read.
  if (digest && before && image_key(fd.get()) == before) image_digest_cache().keep(*before, *digest);
  return digest;
}

// The path the process was started from. A program whose file was replaced while it runs (an upgrade renames
// the new file over it) reads as that path with " (deleted)": it still is the program of that path.
std::optional<std::string> executable_path(pid_t pid) {
  constexpr std::string_view kReplaced = " (deleted)";
  std::string path(4096, '\0');
  const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return std::nullopt;
  path.resize(static_cast<size_t>(n));
  if (path.ends_with(kReplaced)) path.resize(path.size() - kReplaced.size());
  return path;
}

bool process_has_ended(int pidfd) {
  pollfd entry{pidfd, POLLIN, 0};
  return ::poll(&entry, 1, 0) != 0;
}

}  // namespace

bool same_user_session_and_program(const ProcessIdentity& a, const ProcessIdentity& b) {
  return a.session_id == b.session_id && a.user_sid == b.user_sid && a.image_path_sha256 == b.image_path_sha256;
}

std::expected<ProcessIdentity, PipeError> read_process_identity(pid_t pid) {
  if (pid <= 0) return std::unexpected(PipeError::QueryFailed);
  FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd.valid()) return std::unexpected(PipeError::QueryFailed);
  const auto ticks = start_time_ticks(pid);
  const auto uid = effective_uid(pid);
  const auto path = executable_path(pid);
  const auto image = executable_digest(pid);
  if (!ticks || !uid || !path || !image) return std::unexpected(PipeError::QueryFailed);
  ProcessIdentity identity;
  identity.process_id = static_cast<uint32_t>(pid);
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  identity.creation_time_100ns = *ticks * (10000000ULL / static_cast<uint64_t>(ticks_per_second > 0 ? ticks_per_second : 100));
  identity.session_id = login_session(pid);
  identity.user_sid = std::to_string(*uid);
  identity.image_path_sha256 = sha256(*path);
  identity.image_sha256 = *image;
  // The id must still name the process the pidfd holds.
  if (process_has_ended(pidfd.get()) || start_time_ticks(pid) != ticks) return std::unexpected(PipeError::QueryFailed);
  return identity;
}

std::expected<ProcessIdentity, PipeError> read_current_process_identity() { return read_process_identity(::getpid()); }

}  // namespace rararodar
