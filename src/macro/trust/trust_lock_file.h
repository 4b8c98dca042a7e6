#pragma once

#include "common/digest.h"
#include "macro/trust/approval_store.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// Makes the approval store's check-and-replace exclusive across threads and processes. The lock file
// ".<store name>.lock" beside the store is held with flock and never renamed or removed, so no saver can
// move a live lock aside; while held it carries the holder's marker. A marker found on taking the lock
// is one a holder left when it ended mid-save: it is taken over only when it is older than 30 s and its
// process is gone, which keeps a store written by such a holder untouched while it may still be in use.

inline constexpr std::string_view kLockMarkerSchema = "rararodar-macro-approval-lock-v1";
inline constexpr uint64_t kLockStaleAfterMs = 30000;

struct LockMarker {
  std::string schema{kLockMarkerSchema};
  uint32_t owner_pid = 0;
  std::string owner_nonce;  // 32 lower-case hex digits: creation time and a per-process counter
  uint64_t created_at_unix_ms = 0;
  bool operator==(const LockMarker&) const = default;
};

// A marker of this process; no two markers of one process share a nonce.
LockMarker new_lock_marker(uint64_t now_ms);
std::string serialize_lock_marker(const LockMarker& marker);
// Exactly the four keys, nothing but white space after.
std::optional<LockMarker> read_lock_marker(std::string_view text);

// ".<name>.lock" in the store's folder; nothing for a path without folder or name.
std::optional<std::filesystem::path> lock_path_of(const std::filesystem::path& store_path);

// Takes the lock, replaces the store when its bytes still hash to `base_digest`, releases the lock.
// Fails with Io, LockBusy, Conflict, InvalidEnvelope (the content or the current file is too large) or
// LockLost.
[[nodiscard]] ApprovalResult<void> save_under_store_lock(const std::filesystem::path& store_path,
                                                         const Sha256Digest& base_digest, std::string_view bytes);
// The same at a given wall-clock time (Unix ms).
[[nodiscard]] ApprovalResult<void> save_under_store_lock_at(const std::filesystem::path& store_path,
                                                            const Sha256Digest& base_digest, std::string_view bytes,
                                                            uint64_t now_unix_ms);

// Whether a left marker may be taken over at `now_ms`.
bool is_stale_lock_marker(std::string_view lock_bytes, uint64_t now_ms);

uint64_t unix_now_ms();

}  // namespace rararodar
