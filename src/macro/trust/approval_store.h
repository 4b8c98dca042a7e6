#pragma once

#include "common/digest.h"
#include "platform/secret_sealing.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The user's approvals of advanced process launches: one sealed file in the data folder, saved only over
// the exact bytes a change was computed from, under the store lock (trust_lock_file.h).

enum class ApprovalStoreError : uint8_t {
  NotFound = 0,
  Io = 1,
  LockBusy = 2,
  Conflict = 3,
  InvalidEnvelope = 4,
  SealFailed = 5,
  InvalidPayload = 6,
  ConsentRejected = 7,
  LockLost = 8,
};

template <typename T>
using ApprovalResult = std::expected<T, ApprovalStoreError>;

inline constexpr std::string_view kApprovalEnvelopeSchema = "rararodar-macro-approval-envelope-v1";
inline constexpr std::string_view kApprovalPayloadSchema = "rararodar-macro-approval-store-v1";
inline constexpr size_t kMaxApprovalFileBytes = 163840;
inline constexpr size_t kMaxApprovalRecords = 1024;

struct StoredIdentity {
  std::string final_path;
  uint64_t volume_serial = 0;
  std::string file_id;  // 32 lower-case hex digits
  std::string sha256;   // 64 lower-case hex digits
  bool operator==(const StoredIdentity&) const = default;
};

struct ApprovalRecord {
  std::string macro_id;
  std::string definition_hash;  // "sha256:" + 64 lower-case hex digits
  std::string capability;
  std::string launch_kind;
  std::string consent_epoch;
  uint32_t approval_contract_version = 1;
  uint64_t expires_at_ms = 0;  // Unix ms
  std::vector<StoredIdentity> executable_identities;
  bool operator==(const ApprovalRecord&) const = default;
};

struct ApprovalPayload {
  std::string schema{kApprovalPayloadSchema};
  uint64_t revision = 1;
  bool enabled = false;
  std::string consent_epoch;
  uint64_t consent_expires_at_ms = 0;  // Unix ms
  std::vector<ApprovalRecord> approvals;
  bool operator==(const ApprovalPayload&) const = default;
};

struct LoadedApprovals {
  ApprovalPayload payload;
  Sha256Digest base_digest{};  // of the file bytes as read; every save from this state passes it on
  uint64_t loaded_at_ms = 0;   // "now" for every check on this state
};

struct ApprovalStore {
  std::filesystem::path path;
  std::shared_ptr<const SecretProtector> protector;
};

// Takes no lock: the file is only ever replaced whole.
[[nodiscard]] ApprovalResult<LoadedApprovals> load_approval_store(const ApprovalStore& store, uint64_t now_ms);

// Whether a load failed because the file holds something other than a store it can read.
[[nodiscard]] bool is_damaged_store_error(ApprovalStoreError error);
// Replaces a damaged store (one whose load fails with a damage error) by `payload`; Conflict when the file
// loads after all or changed meanwhile, so a readable store is never overwritten this way.
[[nodiscard]] ApprovalResult<Sha256Digest> replace_damaged_approval_store(const ApprovalStore& store,
                                                                          const ApprovalPayload& payload,
                                                                          uint64_t now_ms);

// Does not validate the payload. The SHA-256 of the bytes now in the file.
[[nodiscard]] ApprovalResult<Sha256Digest> save_approval_payload(const ApprovalStore& store,
                                                                 const Sha256Digest& base_digest,
                                                                 const ApprovalPayload& payload);

// Success, InvalidPayload or ConsentRejected (an enabled payload whose epoch is not 32 hex digits).
[[nodiscard]] ApprovalResult<void> validate_approval_payload(const ApprovalPayload& payload);

void serialize_stored_identity(std::string& out, const StoredIdentity& identity);
void serialize_approval_record(std::string& out, const ApprovalRecord& record);
std::string serialize_approval_payload(const ApprovalPayload& payload);

// The strict readers; nothing for an unreadable text.
[[nodiscard]] std::optional<ApprovalPayload> read_approval_payload(std::string_view text);
// The sealed text of an envelope whose schema is right.
[[nodiscard]] std::optional<std::string> read_approval_envelope(std::string_view text);

// The launch kind's capability name, or empty for an unknown kind.
std::string_view capability_of_launch_kind(std::string_view launch_kind);

bool is_lower_hex(std::string_view text, size_t digits);
bool is_hex_text(std::string_view text, size_t digits);
// "sha256:" and 64 lower-case hex digits.
bool is_lower_definition_hash(std::string_view text);

}  // namespace rararodar
