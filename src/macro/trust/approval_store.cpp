/*
 * Loads, checks and saves the approval store, a JSON envelope around a sealed JSON payload.
 * Loading works inwards: bounded read, envelope, unsealing, payload, validation; saving works
 * outwards and ends with a write under the store lock. The digest of the file's bytes links the
 * two, since a save needs the digest of the content it replaces and returns that of the content it
 * wrote. Saving does not validate, so callers must build a payload that validate_approval_payload
 * accepts.
 */
#include "macro/trust/approval_store.h"

#include "common/ascii.h"
#include "common/atomic_file.h"
#include "common/json_record.h"
#include "common/json_writing.h"
#include "common/try.h"
#include "macro/definitions/store_path_utilities.h"
#include "macro/trust/trust_lock_file.h"

#include <algorithm>
#include <array>
#include <set>

namespace rararodar {
namespace {

// Checks only the shape of the JSON; the values are judged later by validate_record. The key names
// must stay the same as in serialize_stored_identity, or saved stores no longer load.
[[nodiscard]] JsonRecordResult<StoredIdentity> read_stored_identity(JsonRecordReader& reader) {
  StoredIdentity identity;
  JsonRecordMap map(reader, "StoredIdentity");
  map.field("finalPath", identity.final_path)
      .field("volumeSerial", identity.volume_serial)
      .field("fileId", identity.file_id)
      .field("sha256", identity.sha256);
  RARARODAR_TRY(map.read());
  return identity;
}

[[nodiscard]] JsonRecordResult<ApprovalRecord> read_approval_record(JsonRecordReader& reader) {
  ApprovalRecord record;
  JsonRecordMap map(reader, "ApprovalRecord");
  map.field("macroId", record.macro_id)
      .field("definitionHash", record.definition_hash)
      .field("capability", record.capability)
      .field("launchKind", record.launch_kind)
      .field("consentEpoch", record.consent_epoch)
      .field("approvalContractVersion", record.approval_contract_version)
      .field("expiresAtMs", record.expires_at_ms)
      .field_with("executableIdentities", [&] {
        // The list's elements are records themselves, so it is read by a callback working on the
        // same reader.
        return assign(read_list<StoredIdentity>(reader, read_stored_identity), record.executable_identities);
      });
  RARARODAR_TRY(map.read());
  return record;
}

// The counterpart of serialize_approval_payload: a field added to one has to be added to the
// other.
[[nodiscard]] JsonRecordResult<ApprovalPayload> read_payload(JsonRecordReader& reader) {
  ApprovalPayload payload;
  JsonRecordMap map(reader, "ApprovalPayload");
  map.field("schema", payload.schema)
      .field("revision", payload.revision)
      .field("enabled", payload.enabled)
      .field("consentEpoch", payload.consent_epoch)
      .field("consentExpiresAtMs", payload.consent_expires_at_ms)
      .field_with("approvals",
                  [&] { return assign(read_list<ApprovalRecord>(reader, read_approval_record), payload.approvals); });
  RARARODAR_TRY(map.read());
  return payload;
}

// The outer layer of the file. The payload in it is still sealed and means nothing until the
// protector has opened it.
struct Envelope {
  std::string schema;
  std::string protected_payload;
};

[[nodiscard]] JsonRecordResult<Envelope> read_envelope(JsonRecordReader& reader) {
  Envelope envelope;
  JsonRecordMap map(reader, "ApprovalEnvelope");
  map.field("schema", envelope.schema).field("protectedPayload", envelope.protected_payload);
  RARARODAR_TRY(map.read());
  return envelope;
}

// Looks at the first character only; whether the file exists or the path is normalised is not
// asked.
bool is_absolute_path_text(std::string_view path) { return path.starts_with('/'); }

// Takes the payload as well because a record is bound to its consent, by epoch and by expiry.
[[nodiscard]] ApprovalResult<void> validate_record(const ApprovalPayload& payload, const ApprovalRecord& record) {
  auto invalid = std::unexpected(ApprovalStoreError::InvalidPayload);
  if (record.macro_id.empty()) return invalid;
  if (!is_lower_definition_hash(record.definition_hash)) return invalid;
  // The two epochs are compared as text, so the same digits in another case do not pass.
  if (!is_hex_text(record.consent_epoch, 32) || record.consent_epoch != payload.consent_epoch) return invalid;
  if (record.approval_contract_version != 1) return invalid;
  // Ending together with the consent is allowed, the same bound that add_macro_approval applies.
  if (record.expires_at_ms > payload.consent_expires_at_ms) return invalid;
  // The launch kind fixes the capability: "AdvancedRun" stored with "ProcessExecute" is refused,
  // and so is an unknown kind, for which the lookup gives an empty name.
  std::string_view paired = capability_of_launch_kind(record.launch_kind);
  if (paired.empty() || record.capability != paired) return invalid;
  if (record.executable_identities.empty()) return invalid;
  for (const StoredIdentity& identity : record.executable_identities) {
    if (identity.volume_serial == 0 || !is_lower_hex(identity.file_id, 32) || !is_lower_hex(identity.sha256, 64) ||
        !is_absolute_path_text(identity.final_path)) {
      return invalid;
    }
  }
  return {};
}

// NotFound stays separate, so a caller can tell a store that does not exist yet from one that
// cannot be read. An oversized file counts as a bad envelope, and every other failure as Io.
[[nodiscard]] ApprovalResult<std::string> read_whole_file(const std::filesystem::path& path) {
  auto bytes = read_file_bounded(path, kMaxApprovalFileBytes);
  if (bytes) return std::move(*bytes);
  switch (bytes.error()) {
    case ReadFileError::NotFound: return std::unexpected(ApprovalStoreError::NotFound);
    case ReadFileError::TooLarge: return std::unexpected(ApprovalStoreError::InvalidEnvelope);
    default: return std::unexpected(ApprovalStoreError::Io);
  }
}

}  // namespace

// The one table of which capability belongs to which launch kind; a new kind needs a line here
// before its records validate.
std::string_view capability_of_launch_kind(std::string_view launch_kind) {
  if (launch_kind == "SafePinned") return "ProcessExecute";
  if (launch_kind == "AdvancedRun") return "ProcessExecuteAdvanced";
  if (launch_kind == "AdvancedOpen") return "ProcessOpenAdvanced";
  return {};
}

// The length must be exactly digits, so with a count above zero an empty text fails.
bool is_lower_hex(std::string_view text, size_t digits) {
  return text.size() == digits &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Accepts either letter case, unlike is_lower_hex; used for consent epochs.
bool is_hex_text(std::string_view text, size_t digits) {
  return text.size() == digits && std::ranges::all_of(text, is_hex_digit);
}

bool is_lower_definition_hash(std::string_view text) {
  // The prefix takes 7 characters and the digest 64, together 71.
  return text.size() == 71 && text.starts_with("sha256:") && is_lower_hex(text.substr(7), 64);
}

void serialize_stored_identity(std::string& out, const StoredIdentity& identity) {
  JsonObjectWriter object(out);
  object.field("finalPath", identity.final_path);
  object.field("volumeSerial", identity.volume_serial);
  object.field("fileId", identity.file_id);
  object.field("sha256", identity.sha256);
  object.close();
}

void serialize_approval_record(std::string& out, const ApprovalRecord& record) {
  JsonObjectWriter object(out);
  object.field("macroId", record.macro_id);
  object.field("definitionHash", record.definition_hash);
  object.field("capability", record.capability);
  object.field("launchKind", record.launch_kind);
  object.field("consentEpoch", record.consent_epoch);
  object.field("approvalContractVersion", record.approval_contract_version);
  object.field("expiresAtMs", record.expires_at_ms);
  // The array is written by hand into the string that key() returns, so its closing bracket must
  // be in place before the object is closed.
  std::string& list = object.key("executableIdentities");
  list.push_back('[');
  for (size_t i = 0; i < record.executable_identities.size(); ++i) {
    // A comma goes before each element but the first, so an empty list gives "[]" and two elements
    // give one comma.
    if (i) list.push_back(',');
    serialize_stored_identity(list, record.executable_identities[i]);
  }
  list.push_back(']');
  object.close();
}

// Writes the plain text that is to be sealed. It must not reach the file in this form;
// save_approval_payload passes it through the protector first.
std::string serialize_approval_payload(const ApprovalPayload& payload) {
  std::string out;
  JsonObjectWriter object(out);
  object.field("schema", payload.schema);
  object.field("revision", payload.revision);
  object.field("enabled", payload.enabled);
  object.field("consentEpoch", payload.consent_epoch);
  object.field("consentExpiresAtMs", payload.consent_expires_at_ms);
  std::string& list = object.key("approvals");
  list.push_back('[');
  for (size_t i = 0; i < payload.approvals.size(); ++i) {
    if (i) list.push_back(',');
    serialize_approval_record(list, payload.approvals[i]);
  }
  list.push_back(']');
  object.close();
  return out;
}

std::optional<ApprovalPayload> read_approval_payload(std::string_view text) {
  // Every parse error becomes none; load_approval_store then reports InvalidPayload.
  auto payload = read_whole_json<ApprovalPayload>(text, read_payload);
  if (!payload) return std::nullopt;
  return std::move(*payload);
}

std::optional<std::string> read_approval_envelope(std::string_view text) {
  auto envelope = read_whole_json<Envelope>(text, read_envelope);
  // A foreign schema is turned away here, before any attempt to unseal its payload.
  if (!envelope || envelope->schema != kApprovalEnvelopeSchema) return std::nullopt;
  return std::move(envelope->protected_payload);
}

ApprovalResult<void> validate_approval_payload(const ApprovalPayload& payload) {
  auto invalid = std::unexpected(ApprovalStoreError::InvalidPayload);
  if (payload.schema != kApprovalPayloadSchema) return invalid;
  if (payload.revision == 0) return invalid;
  if (payload.approvals.size() > kMaxApprovalRecords) return invalid;
  // An enabled store needs an epoch of 32 hex digits, and its absence has its own error,
  // ConsentRejected. A disabled one may have an empty epoch but no records.
  if (payload.enabled) {
    if (!is_hex_text(payload.consent_epoch, 32)) return std::unexpected(ApprovalStoreError::ConsentRejected);
  } else if (!payload.approvals.empty() ||
             (!payload.consent_epoch.empty() && !is_hex_text(payload.consent_epoch, 32))) {
    return invalid;
  }
  // The set holds views into the payload's records, which is sound because the payload does not
  // change during the loop.
  std::set<std::tuple<std::string_view, std::string_view, std::string_view>> keys;
  for (const ApprovalRecord& record : payload.approvals) {
    RARARODAR_TRY(validate_record(payload, record));
    // A second record with the same macro, capability and launch kind fails the insert. Such a
    // pair would leave it unclear which one a replacement is meant for.
    if (!keys.emplace(record.macro_id, record.capability, record.launch_kind).second) return invalid;
  }
  return {};
}

ApprovalResult<LoadedApprovals> load_approval_store(const ApprovalStore& store, uint64_t now_ms) {
  auto bytes = RARARODAR_TRY(read_whole_file(store.path));
  LoadedApprovals loaded;
  // Taken over the raw file bytes, sealed as they are, because a save hashes the whole envelope in
  // the same way.
  loaded.base_digest = sha256(bytes);
  // This becomes "now" for later checks on the snapshot. Expiry is not tested here, so a store
  // whose consent has run out still loads and can be renewed.
  loaded.loaded_at_ms = now_ms;
  auto sealed = read_approval_envelope(bytes);
  if (!sealed) return std::unexpected(ApprovalStoreError::InvalidEnvelope);
  auto plain = store.protector->unprotect(*sealed);
  if (!plain) return std::unexpected(ApprovalStoreError::SealFailed);
  auto payload = read_approval_payload(plain->view());
  if (!payload) return std::unexpected(ApprovalStoreError::InvalidPayload);
  RARARODAR_TRY(validate_approval_payload(*payload));
  loaded.payload = std::move(*payload);
  return loaded;
}

// True for errors that lie in the content. NotFound, Io and Conflict are not damage and must not
// lead to the store being overwritten.
bool is_damaged_store_error(ApprovalStoreError error) {
  return error == ApprovalStoreError::InvalidEnvelope || error == ApprovalStoreError::SealFailed ||
         error == ApprovalStoreError::InvalidPayload || error == ApprovalStoreError::ConsentRejected;
}

ApprovalResult<Sha256Digest> replace_damaged_approval_store(const ApprovalStore& store, const ApprovalPayload& payload,
                                                            uint64_t now_ms) {
  // These bytes are read before the load below and give the base digest, so the replacement is
  // tied to the content seen first.
  auto bytes = RARARODAR_TRY(read_whole_file(store.path));
  const auto loaded = load_approval_store(store, now_ms);
  // A store that now loads is not damaged after all and is reported as a conflict, as is one whose
  // load failed for a reason other than its content.
  if (loaded || !is_damaged_store_error(loaded.error())) return std::unexpected(ApprovalStoreError::Conflict);
  return save_approval_payload(store, sha256(bytes), payload);
}

ApprovalResult<Sha256Digest> save_approval_payload(const ApprovalStore& store, const Sha256Digest& base_digest,
                                                   const ApprovalPayload& payload) {
  std::string payload_json = serialize_approval_payload(payload);
  auto sealed = store.protector->protect(payload_json);
  // Stops before the file is touched, so a failed seal leaves the old store as it was.
  if (!sealed) return std::unexpected(ApprovalStoreError::SealFailed);
  std::string envelope;
  JsonObjectWriter object(envelope);
  object.field("schema", kApprovalEnvelopeSchema);
  object.field("protectedPayload", *sealed);
  object.close();
  // The same limit applies to reading, so no store is written that would be too large to load
  // again.
  if (envelope.size() > kMaxApprovalFileBytes) return std::unexpected(ApprovalStoreError::InvalidEnvelope);
  RARARODAR_TRY(save_under_store_lock(store.path, base_digest, envelope));
  // The digest of the new content can serve as the base digest of the next save.
  return sha256(envelope);
}

}  // namespace rararodar
