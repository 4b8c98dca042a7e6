/*
 * Saves the approval store while holding a flock on a lock file beside it. A save checks the size,
 * opens and locks that file, judges what an earlier holder left in it, writes its own marker,
 * replaces the store, then clears the marker and unlocks. The flock excludes live savers, and the
 * marker's bytes outlast a holder that ended mid-save. An empty lock file therefore means the last
 * save finished its release.
 */
#include "macro/trust/trust_lock_file.h"

#include "common/file_descriptor.h"
#include "common/json_record.h"
#include "common/json_writing.h"
#include "common/try.h"
#include "macro/definitions/store_path_utilities.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace rararodar {
namespace {

constexpr auto kIo = std::unexpected(ApprovalStoreError::Io);
constexpr auto kLockBusy = std::unexpected(ApprovalStoreError::LockBusy);
constexpr auto kTooLarge = std::unexpected(ApprovalStoreError::InvalidEnvelope);

// An oversized current store becomes InvalidEnvelope, the same answer kTooLarge gives for
// oversized new content, so callers cannot tell the two apart.
ApprovalStoreError approval_error_of(StoreReplaceError error) {
  switch (error) {
    case StoreReplaceError::IoFailure: return ApprovalStoreError::Io;
    case StoreReplaceError::Conflict: return ApprovalStoreError::Conflict;
    case StoreReplaceError::TooLarge: return ApprovalStoreError::InvalidEnvelope;
  }
  return ApprovalStoreError::Io;
}
constexpr size_t kMaxStoreBytes = 163840;
// Bounds how much of a lock file is read into memory. The loop in read_descriptor tests it before
// each read, so it can overshoot by one buffer: 4096 bytes still allow a fifth read, up to 5120.
constexpr size_t kMaxMarkerBytes = 4096;

std::atomic<uint64_t> marker_counter{0};

// Binds the JSON keys to the fields without judging the values; is_stale_lock_marker checks the
// schema text, pid and nonce length afterwards.
[[nodiscard]] JsonRecordResult<LockMarker> read_marker(JsonRecordReader& reader) {
  LockMarker marker;
  JsonRecordMap map(reader, "LockMarker");
  map.field("schema", marker.schema)
      .field("ownerPid", marker.owner_pid)
      .field("ownerNonce", marker.owner_nonce)
      .field("createdAtUnixMs", marker.created_at_unix_ms);
  RARARODAR_TRY(map.read());
  return marker;
}

// A process that exists, or one we may not signal, counts as alive.
bool process_exists(uint32_t pid) {
  // A larger value would turn negative as pid_t, and kill would then address a process group
  // instead of one process.
  if (pid > static_cast<uint32_t>(INT32_MAX)) return false;
  // Signal 0 delivers nothing and only probes. errno is read only after kill has failed, because
  // success does not reset it.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::optional<std::string> read_descriptor(int fd) {
  std::string bytes;
  std::array<char, 1024> buffer{};
  off_t offset = 0;
  while (bytes.size() <= kMaxMarkerBytes) {
    ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer.data(), static_cast<size_t>(got));
    offset += got;
  }
  return bytes;  // over-long: never a valid marker
}

bool write_marker(int fd, std::string_view marker) {
  // Emptying first keeps the tail of a longer old marker from surviving behind a shorter new one.
  if (::ftruncate(fd, 0) != 0) return false;
  size_t done = 0;
  while (done < marker.size()) {
    ssize_t wrote = ::pwrite(fd, marker.data() + done, marker.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    // Zero progress counts as failure too, otherwise the loop could spin forever.
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  // The marker is flushed before the store is touched, so a save cut short leaves evidence for the
  // next saver.
  return ::fsync(fd) == 0;
}

// Clears the marker if it is still ours, then drops the flock.
[[nodiscard]] ApprovalResult<void> release_lock(int fd, std::string_view marker) {
  // The marker must be cleared while the flock is still held; after unlocking, the truncate could
  // erase the next holder's marker. The comparison covers the nonce, so another marker from the
  // same process does not pass as ours.
  auto current = read_descriptor(fd);
  ApprovalResult<void> outcome;
  if (!current || *current != marker) {
    outcome = std::unexpected(ApprovalStoreError::LockLost);
  } else if (::ftruncate(fd, 0) != 0 || ::fsync(fd) != 0) {
    outcome = std::unexpected(ApprovalStoreError::LockLost);
  }
  ::flock(fd, LOCK_UN);
  return outcome;
}

}  // namespace

uint64_t unix_now_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 gives a negative count, which would wrap to a huge unsigned time.
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

LockMarker new_lock_marker(uint64_t now_ms) {
  LockMarker marker;
  marker.owner_pid = static_cast<uint32_t>(::getpid());
  // Two 16-digit numbers plus the terminating NUL. Time 255 and counter 1 give
  // 00000000000000ff0000000000000001; the counter separates markers made in the same millisecond.
  std::array<char, 33> nonce{};
  std::snprintf(nonce.data(), nonce.size(), "%016llx%016llx", static_cast<unsigned long long>(now_ms),
                static_cast<unsigned long long>(marker_counter.fetch_add(1)));
  marker.owner_nonce = nonce.data();
  marker.created_at_unix_ms = now_ms;
  return marker;
}

std::string serialize_lock_marker(const LockMarker& marker) {
  std::string out;
  JsonObjectWriter object(out);
  object.field("schema", marker.schema);
  object.field("ownerPid", marker.owner_pid);
  object.field("ownerNonce", marker.owner_nonce);
  object.field("createdAtUnixMs", marker.created_at_unix_ms);
  object.close();
  return out;
}

std::optional<LockMarker> read_lock_marker(std::string_view text) {
  auto marker = read_whole_json<LockMarker>(text, read_marker);
  if (!marker) return std::nullopt;
  return std::move(*marker);
}

std::optional<std::filesystem::path> lock_path_of(const std::filesystem::path& store_path) {
  if (!store_path.has_parent_path() || !store_path.has_filename()) return std::nullopt;
  // For example, /a/store.json gives /a/.store.json.lock.
  return store_path.parent_path() / ("." + store_path.filename().string() + ".lock");
}

bool is_stale_lock_marker(std::string_view lock_bytes, uint64_t now_ms) {
  auto marker = read_lock_marker(lock_bytes);
  // Bytes that do not form a full marker are not stale, so the save answers LockBusy and does not
  // guess about the holder. Pid 0 is excluded here because kill would take it as the caller's own
  // process group.
  if (!marker || marker->schema != kLockMarkerSchema || marker->owner_pid == 0 || marker->owner_nonce.size() != 32) {
    return false;
  }
  // A creation time in the future, as after the clock was set back, counts as age 0 and not as a
  // wrapped, enormous age.
  uint64_t age = now_ms > marker->created_at_unix_ms ? now_ms - marker->created_at_unix_ms : 0;
  // Exactly 30000 ms is still too young; from 30001 ms on the process check decides.
  if (age <= kLockStaleAfterMs) return false;
  return !process_exists(marker->owner_pid);
}

ApprovalResult<void> save_under_store_lock(const std::filesystem::path& store_path, const Sha256Digest& base_digest,
                                           std::string_view bytes) {
  return save_under_store_lock_at(store_path, base_digest, bytes, unix_now_ms());
}

ApprovalResult<void> save_under_store_lock_at(const std::filesystem::path& store_path,
                                              const Sha256Digest& base_digest, std::string_view bytes,
                                              uint64_t now_unix_ms) {
  if (bytes.size() > kMaxStoreBytes) return kTooLarge;
  auto lock_path = lock_path_of(store_path);
  if (!lock_path) return kIo;
  std::error_code error;
  std::filesystem::create_directories(lock_path->parent_path(), error);
  if (error) return kIo;
  const std::string marker = serialize_lock_marker(new_lock_marker(now_unix_ms));

  // Opened without O_TRUNC, since a marker left by an earlier holder must still be readable below.
  // O_NOFOLLOW makes the open fail when the lock name is a symbolic link.
  FileDescriptor lock(::open(lock_path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) return kIo;
  // Does not wait for another holder. flock belongs to the open file, so two threads that each
  // open the path exclude one another as well.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? kLockBusy : kIo;
  auto left = read_descriptor(lock.get());
  if (!left) {
    ::flock(lock.get(), LOCK_UN);
    return kIo;
  }
  if (!left->empty() && !is_stale_lock_marker(*left, now_unix_ms)) {
    ::flock(lock.get(), LOCK_UN);
    return kLockBusy;
  }
  if (!write_marker(lock.get(), marker)) {
    ::ftruncate(lock.get(), 0);
    ::flock(lock.get(), LOCK_UN);
    return kIo;
  }
  auto replaced = replace_store_if_unchanged(store_path, base_digest, bytes);
  // Released before the replace result is looked at, so the lock is dropped on failure too.
  // LockLost therefore takes precedence over Conflict, and can be returned although the store was
  // already replaced.
  RARARODAR_TRY(release_lock(lock.get(), marker));
  if (!replaced) return std::unexpected(approval_error_of(replaced.error()));
  return {};
}

}  // namespace rararodar
