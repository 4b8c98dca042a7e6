/*
 * Reads, hashes, compares, writes and moves the store's files through POSIX calls, and turns their
 * failures into HistoryFullStoreError. A document is recognised by its fingerprint, its size and
 * one digest per piece: fingerprint_of makes it from bytes in memory, history_file_holds checks a
 * file against it, and both split the pieces over threads through for_each_piece, so they must cut
 * them alike. Nothing is remembered here between calls; the stamp that spares a second hashing
 * belongs to the caller. Many failures take their reason from errno, which has to be read before
 * another system call can change it.
 */
#include "store/history_files.h"

#include "common/atomic_file.h"
#include "common/file_descriptor.h"
#include "common/file_writing.h"
#include "common/hex.h"
#include "common/try.h"
#include "store/history_document.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

// Creates the temporary file as a new file, writes and flushes it.
std::expected<void, HistoryFullStoreError> write_new_file(const fs::path& path, std::string_view bytes) {
  // O_EXCL refuses a name that is already taken, even by a link that points nowhere. When a later
  // step fails, the file created here stays at `path`, so a second call with the same name fails
  // with EEXIST.
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return std::unexpected(HistoryFullStoreError::io(last_error(), path.string()));
  if (auto written = write_all(descriptor, bytes); !written) {
    // A zero code would read as no error and with_reason would leave it out, so io_error stands in
    // for it.
    auto error = written.error() ? written.error() : std::make_error_code(std::errc::io_error);
    ::close(descriptor);
    return std::unexpected(HistoryFullStoreError::io(error, path.string()));
  }
  if (::fsync(descriptor) != 0) {
    // Saved before close, which may set errno itself.
    auto error = last_error();
    ::close(descriptor);
    return std::unexpected(HistoryFullStoreError::io(error, path.string()));
  }
  // Some file systems report a delayed write error only at close. Linux releases the descriptor
  // even then, so it is not closed a second time.
  if (::close(descriptor) != 0) return std::unexpected(HistoryFullStoreError::io(last_error(), path.string()));
  return {};
}

std::expected<void, HistoryFullStoreError> move_without_replacing(const fs::path& from, const fs::path& to) {
  // The kernel tests the name and renames in one step, so an entry created in between cannot be
  // overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call.
    // Any other error, such as EEXIST for a taken name, is final.
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(HistoryFullStoreError::system_call(last_error(), "rename"));
    // File systems without RENAME_NOREPLACE: a hard link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(HistoryFullStoreError::system_call(last_error(), "link"));
    ::unlink(from.c_str());
  }
  // The entry already has its new name here: an error means that the move may not survive a crash,
  // not that `from` is back.
  if (auto synced = sync_folder(to.parent_path()); !synced) {
    return std::unexpected(HistoryFullStoreError::system_call(synced.error().code, "fsync"));
  }
  return {};
}

namespace {

// The message and the system's reason, which a message naming only the path leaves out.
std::string with_reason(const std::string& message, std::error_code code) {
  if (!code) return message;
  const std::string reason = code.message();
  if (message.empty()) return reason;
  // "x" with the reason "Permission denied" becomes "x: Permission denied"; a message that already
  // ends so is not given it twice.
  if (message.ends_with(reason)) return message;
  return message + ": " + reason;
}

}  // namespace

std::string describe(const HistoryFullStoreError& error) {
  switch (error.kind) {
    case HistoryFullStoreErrorKind::Io: return "io: " + with_reason(error.message, error.code);
    case HistoryFullStoreErrorKind::Json: return "json: " + error.message;
    case HistoryFullStoreErrorKind::Invalid: return error.message.empty() ? "invalid" : "invalid: " + error.message;
    case HistoryFullStoreErrorKind::Conflict: return "conflict";
    case HistoryFullStoreErrorKind::ConflictDuringWrite:
      return std::string("conflict during write (backup restored: ") + (error.backup_restored ? "yes" : "no") + ")";
    case HistoryFullStoreErrorKind::WriteFailed: {
      std::string text = "write failed at stage " + std::to_string(error.stage) +
                         " (backup restored: " + (error.backup_restored ? "yes" : "no") + ")";
      return error.code ? text + ": " + with_reason(error.message, error.code) : text;
    }
    case HistoryFullStoreErrorKind::SystemCall: return "system call: " + with_reason(error.message, error.code);
    case HistoryFullStoreErrorKind::ItemNotKept: return "item not kept";
  }
  // Reached only by a value outside the listed kinds. Without a default case, a compiler can warn
  // when a new kind is not handled.
  return "unknown";
}

// Climbs from `path` towards the root with lstat, which looks at each entry itself and not at a
// link's target.
std::expected<void, HistoryFullStoreError> ensure_no_reparse_points(const fs::path& path, const fs::path& trusted_root) {
  fs::path current = path;
  const fs::path root = trusted_root.lexically_normal();
  while (!current.empty()) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return std::unexpected(HistoryFullStoreError::io(last_error(), current.string()));
    } else if (S_ISLNK(status.st_mode)) {
      return std::unexpected(HistoryFullStoreError::link_refused(current));
    }
    // Tested after the lstat, so the root is checked too. For /a/b/c with root /a/b, c and b are
    // examined and /a is not; a root that is no ancestor lets the climb go on to the top.
    if (!root.empty() && current.lexically_normal() == root) break;
    fs::path parent = current.parent_path();
    // The parent of "/" is "/" itself, which would loop forever. A relative path ends with an
    // empty parent instead.
    if (parent == current) break;
    current = std::move(parent);
  }
  return {};
}

std::expected<std::string, HistoryFullStoreError> read_file_limited(const fs::path& path, size_t limit) {
  auto bytes = read_file_bounded(path, limit);
  if (bytes) return std::move(*bytes);
  switch (bytes.error()) {
    case ReadFileError::NotFound:
      return std::unexpected(HistoryFullStoreError::io(std::make_error_code(std::errc::no_such_file_or_directory)));
    case ReadFileError::IsLink: return std::unexpected(HistoryFullStoreError::link_refused(path));
    // Both give Invalid without a link, which opening the store takes for an undo copy that counts
    // as none; an Io error there would stop the opening.
    case ReadFileError::NotRegular:
    case ReadFileError::TooLarge: return std::unexpected(HistoryFullStoreError::invalid());
    case ReadFileError::Io: break;
  }
  return std::unexpected(HistoryFullStoreError::io(std::make_error_code(std::errc::io_error), path.string()));
}

std::expected<std::optional<std::string>, HistoryFullStoreError> read_history_file_limited(const fs::path& path,
                                                                                          const fs::path& trusted_root) {
  RARARODAR_TRY(ensure_no_reparse_points(path, trusted_root));
  auto bytes = read_file_bounded(path, kHistoryDocumentMaxBytes);
  // Tested before read_file_limited, which would turn a missing file into an Io error.
  if (!bytes && bytes.error() == ReadFileError::NotFound) return std::optional<std::string>();
  if (!bytes) {
    // Reads again to get the failure mapped to the store's error. Should this second read succeed,
    // its bytes are the result.
    auto mapped = RARARODAR_TRY(read_file_limited(path, kHistoryDocumentMaxBytes));
    return std::optional<std::string>(std::move(mapped));
  }
  return std::optional<std::string>(std::move(*bytes));
}

namespace {

// Rounds up: 2.5 MiB gives 3 pieces. An empty document gives 0 and is known by its size alone.
size_t piece_count(size_t size) { return (size + kFingerprintPieceBytes - 1) / kFingerprintPieceBytes; }

// At most 6 threads and no more than there are pieces: 3 pieces on 16 cores use 3.
// hardware_concurrency may return 0, which becomes 1, and the inner max keeps the upper bound from
// falling below the lower one when there are no pieces.
size_t hashing_threads(size_t pieces) {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(1, std::min<size_t>(6, pieces)));
}

// Runs `hash_piece(index, share)` for every piece, on `hashing_threads` threads (share 0 is the caller's);
// false when any of them returned false.
template <typename HashPiece>
bool for_each_piece(size_t pieces, HashPiece hash_piece) {
  // Each share takes every `threads`-th piece: with 3 threads and 8 pieces, share 1 takes 1, 4 and
  // 7. No index goes to two threads, so callers may write to a slot per piece without a lock.
  // After a false result the others stop before their next piece.
  const size_t threads = hashing_threads(pieces);
  std::atomic<bool> good = true;
  auto share = [&](size_t first) {
    for (size_t index = first; index < pieces && good; index += threads) {
      if (!hash_piece(index, first)) good = false;
    }
  };
  {
    std::vector<std::jthread> workers;
    for (size_t first = 1; first < threads; ++first) workers.emplace_back(share, first);
    share(0);
  }  // joined here
  return good;
}

}  // namespace

DocumentFingerprint fingerprint_of(std::string_view bytes) {
  // The list gets its full length before the threads start, since growing it would move the slots
  // they write to.
  DocumentFingerprint fingerprint{bytes.size(), std::vector<Sha256Digest>(piece_count(bytes.size()))};
  for_each_piece(fingerprint.pieces.size(), [&](size_t index, size_t) {
    fingerprint.pieces[index] = sha256(bytes.substr(index * kFingerprintPieceBytes, kFingerprintPieceBytes));
    return true;
  });
  return fingerprint;
}

std::string fingerprint_text(const DocumentFingerprint& fingerprint) {
  Sha256Hasher hasher;
  // The size goes in first, then the digests in order, so this text is not the plain SHA-256 of
  // the file. Changing the piece size or this order changes the text for the same content.
  hasher.update(std::to_string(fingerprint.size));
  for (const auto& piece : fingerprint.pieces) hasher.update(std::as_bytes(std::span(piece)));
  return hex_encode_lower(hasher.finish());
}

namespace {

int64_t ns_of(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

FileStamp stamp_of(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
          static_cast<uint64_t>(status.st_size), ns_of(status.st_mtim), ns_of(status.st_ctim)};
}

// The wall clock, because file times are taken from it and the two are compared.
int64_t now_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return ns_of(now);
}

}  // namespace

std::optional<FileStamp> file_stamp_at(const fs::path& path) {
  struct stat status {};
  // Any failure of lstat gives none, not only a missing file.
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return stamp_of(status);
}

std::expected<bool, HistoryFullStoreError> history_file_holds(const fs::path& path,
                                                              const std::optional<DocumentFingerprint>& fingerprint,
                                                              const fs::path& trusted_root,
                                                              std::optional<VerifiedFileStamp>* verified,
                                                              std::chrono::milliseconds settle) {
  RARARODAR_TRY(ensure_no_reparse_points(path, trusted_root));
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the
  // regular-file test then refuses.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return !fingerprint.has_value();
    if (errno == ELOOP) return std::unexpected(HistoryFullStoreError::link_refused(path));
    return std::unexpected(HistoryFullStoreError::io(std::make_error_code(std::errc::io_error), path.string()));
  }
  struct stat status {};
  // Asked of the open descriptor, so the stamp and the bytes belong to one file even if the name
  // is given to another meanwhile.
  if (::fstat(file.get(), &status) != 0) {
    return std::unexpected(HistoryFullStoreError::io(std::make_error_code(std::errc::io_error), path.string()));
  }
  if (!S_ISREG(status.st_mode) || static_cast<uint64_t>(status.st_size) > kHistoryDocumentMaxBytes) {
    return std::unexpected(HistoryFullStoreError::invalid());
  }
  // A file where none was expected, or one of another size, is answered without reading it.
  if (!fingerprint || static_cast<uint64_t>(status.st_size) != fingerprint->size) return false;
  const FileStamp stamp = stamp_of(status);
  // Taken before the bytes are read: a write while they are hashed shows in the next stamp.
  const bool settled = stamp.changed_ns + std::chrono::nanoseconds(settle).count() <= now_ns();
  // The fingerprint must match as well: an unchanged stamp only says that the file still holds
  // what was remembered, which may be another document.
  if (verified != nullptr && *verified && (*verified)->stamp == stamp && (*verified)->fingerprint == *fingerprint) {
    return true;
  }
  // Forgotten before hashing, so a difference or a failure leaves no old entry behind.
  if (verified != nullptr) verified->reset();
  // Each piece is read whole or the file is taken as different (it shrank); a byte past the end means it grew.
  std::atomic<bool> read_failed = false;
  // The buffers come from this thread, so that the hashing threads leave no memory behind in arenas of their own.
  std::vector<std::unique_ptr<char[]>> buffers(hashing_threads(fingerprint->pieces.size()));
  // One buffer per share, so memory stays at a few pieces however large the document is.
  for (auto& buffer : buffers) buffer = std::make_unique_for_overwrite<char[]>(kFingerprintPieceBytes);
  const bool same = for_each_piece(fingerprint->pieces.size(), [&](size_t index, size_t share) {
    const size_t offset = index * kFingerprintPieceBytes;
    // The last piece may be shorter: at 2.5 MiB, piece 2 starts at 2 MiB and has 0.5 MiB.
    const size_t length = std::min(kFingerprintPieceBytes, fingerprint->size - offset);
    char* piece = buffers[share].get();
    size_t done = 0;
    while (done < length) {
      // pread takes its own offset, so the threads share the descriptor without moving a common
      // position.
      const ssize_t count = ::pread(file.get(), piece + done, length - done, static_cast<off_t>(offset + done));
      if (count < 0 && errno == EINTR) continue;
      // Tells a failed read from an early end of the file: both stop the hashing, but only this
      // one becomes an error.
      if (count < 0) read_failed = true;
      if (count <= 0) return false;
      done += static_cast<size_t>(count);
    }
    return sha256(std::string_view(piece, length)) == fingerprint->pieces[index];
  });
  // Comes before the test of `same`, which a failed read also makes false.
  if (read_failed) return std::unexpected(HistoryFullStoreError::io(std::make_error_code(std::errc::io_error), path.string()));
  if (!same) return false;
  char past_end = 0;
  while (true) {
    const ssize_t count = ::pread(file.get(), &past_end, 1, static_cast<off_t>(fingerprint->size));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(HistoryFullStoreError::io(std::make_error_code(std::errc::io_error), path.string()));
    // Remembered only when settled: with 3 seconds, a file changed at 10 s and checked at 12 s is
    // hashed again next time, one checked at 13 s is not.
    if (count == 0 && settled && verified != nullptr) *verified = VerifiedFileStamp{*fingerprint, stamp};
    return count == 0;
  }
}

// Goes by how the message begins, so the atomic writer's text for a failed replace has to keep
// starting with "rename".
bool is_replace_failure(const IoError& error) { return error.message.starts_with("rename"); }

HistoryFullStoreError atomic_write_error(const IoError& error) {
  if (is_replace_failure(error)) return HistoryFullStoreError::system_call(error.code, error.message);
  return HistoryFullStoreError::io(error.code, error.message);
}

std::expected<void, HistoryFullStoreError> write_store_file(const fs::path& path, std::string_view bytes,
                                                            const fs::path& trusted_root) {
  auto written = write_file_atomically(path, bytes, trusted_root);
  if (!written) return std::unexpected(atomic_write_error(written.error()));
  return {};
}

bool restore_file_bytes(const fs::path& path, const std::optional<std::string>& bytes, const fs::path& trusted_root) {
  if (bytes) return write_store_file(path, *bytes, trusted_root).has_value();
  auto removed = remove_file_if_present(path);
  // A file that was already gone counts as success too; only a failed removal gives false.
  return removed.has_value();
}

std::expected<bool, HistoryFullStoreError> remove_file_if_present(const fs::path& path) {
  // unlink takes away a link itself, never the file it points to.
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return std::unexpected(HistoryFullStoreError::io(last_error(), path.string()));
}

bool file_entry_exists(const fs::path& path) {
  struct stat status {};
  // lstat makes a link whose target is missing count as an entry, since its name is taken.
  return ::lstat(path.c_str(), &status) == 0;
}

std::expected<void, HistoryFullStoreError> sync_folder(const fs::path& folder) {
  if (auto synced = fsync_folder(folder); !synced) {
    return std::unexpected(HistoryFullStoreError::io(synced.error(), folder.string()));
  }
  return {};
}

std::expected<std::string, HistoryFullStoreError> read_file_in_folder(const fs::path& folder, std::string_view name,
                                                                      size_t limit) {
  // Without a slash, "." or "..", the name cannot lead out of `folder`.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return std::unexpected(HistoryFullStoreError::invalid());
  }
  // The folder is its own root here, so it is checked for a link but its ancestors are not; a link
  // at the file itself is refused by the read.
  RARARODAR_TRY(ensure_no_reparse_points(folder, folder));
  return read_file_limited(folder / fs::path(std::string(name)), limit);
}

}  // namespace rararodar
