#pragma once

#include "common/atomic_file.h"
#include "common/digest.h"
#include "store/history_full_store_error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr size_t kImageAssetMaxBytes = 64 * 1024 * 1024 + 54;

// Refuses (Invalid) a symbolic link at `path` or at any existing ancestor up to and including
// `trusted_root` (up to the filesystem root when it is empty). Entries that do not exist are skipped.
[[nodiscard]] std::expected<void, HistoryFullStoreError> ensure_no_reparse_points(const std::filesystem::path& path,
                                                                    const std::filesystem::path& trusted_root = {});

// The whole regular file, opened without following a link; above `limit` bytes is Invalid.
[[nodiscard]] std::expected<std::string, HistoryFullStoreError> read_file_limited(const std::filesystem::path& path, size_t limit);

// The document or one of its copies, at most 64 MiB; none when the file does not exist.
[[nodiscard]] std::expected<std::optional<std::string>, HistoryFullStoreError> read_history_file_limited(
    const std::filesystem::path& path, const std::filesystem::path& trusted_root = {});

// A document file known by its size and the SHA-256 of each of its 1 MiB pieces in place of its bytes; the
// pieces are hashed on a few threads, so that a document of tens of MB is known in milliseconds.
inline constexpr size_t kFingerprintPieceBytes = size_t{1} << 20;
struct DocumentFingerprint {
  size_t size = 0;
  std::vector<Sha256Digest> pieces;
  bool operator==(const DocumentFingerprint&) const = default;
};

DocumentFingerprint fingerprint_of(std::string_view bytes);
// The fingerprint as one text (64 hex digits), for caches keyed by a file's content.
std::string fingerprint_text(const DocumentFingerprint& fingerprint);

// What the file system says of a file whose bytes were hashed: any write to it, or a file put in its place,
// changes the change time, which no program can set back.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`, without following a link; none when there is nothing to stat.
std::optional<FileStamp> file_stamp_at(const std::filesystem::path& path);

// A document file found to hold `fingerprint` while its stamp was `stamp`, and the stamp had settled: it was
// taken at least `settle` after the file's last change, so that a later write cannot leave the same change
// time. While the stamp stays the same, the bytes need no hashing again.
struct VerifiedFileStamp {
  DocumentFingerprint fingerprint;
  FileStamp stamp;
};
inline constexpr std::chrono::milliseconds kFileStampSettle{3'000};

// Whether the file at `path` holds the bytes of `fingerprint` (none: the file does not exist), hashed piece by
// piece without reading it whole; with `verified`, a file whose settled stamp is unchanged since it last held
// the same fingerprint is not read, and a file found to hold it is remembered there. Fails as
// read_history_file_limited does: a link, a file that is not regular or larger than 64 MiB, a failed read.
[[nodiscard]] std::expected<bool, HistoryFullStoreError> history_file_holds(
    const std::filesystem::path& path, const std::optional<DocumentFingerprint>& fingerprint,
    const std::filesystem::path& trusted_root = {}, std::optional<VerifiedFileStamp>* verified = nullptr,
    std::chrono::milliseconds settle = kFileStampSettle);

// Puts `bytes` back at `path` (atomically), or removes the file when there are none. True when the path
// holds those bytes again, or is gone.
bool restore_file_bytes(const std::filesystem::path& path, const std::optional<std::string>& bytes,
                        const std::filesystem::path& trusted_root = {});

// True when the atomic writer failed at its final replace step (the rename).
bool is_replace_failure(const IoError& error);
// The store's error for a failed atomic write: SystemCall for the final replace, Io otherwise.
HistoryFullStoreError atomic_write_error(const IoError& error);

// Writes through the atomic writer, mapping its failure to the store's error.
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_store_file(const std::filesystem::path& path, std::string_view bytes,
                                                            const std::filesystem::path& trusted_root = {});

// Removes a file; true when it was removed, false when it did not exist.
[[nodiscard]] std::expected<bool, HistoryFullStoreError> remove_file_if_present(const std::filesystem::path& path);

bool file_entry_exists(const std::filesystem::path& path);

// fsync of a folder, so that a rename inside it is on disk.
[[nodiscard]] std::expected<void, HistoryFullStoreError> sync_folder(const std::filesystem::path& folder);

// Creates `path` as a new file (never replacing one, never through a link), 0600, writes and flushes it.
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Renames without replacing an existing entry, then flushes the folder.
[[nodiscard]] std::expected<void, HistoryFullStoreError> move_without_replacing(const std::filesystem::path& from,
                                                                  const std::filesystem::path& to);

// `folder`/`name` where `name` must be one plain file name, read without following a link.
[[nodiscard]] std::expected<std::string, HistoryFullStoreError> read_file_in_folder(const std::filesystem::path& folder,
                                                                      std::string_view name, size_t limit);

}  // namespace rararodar
