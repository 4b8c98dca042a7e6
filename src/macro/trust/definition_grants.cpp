#include "macro/trust/definition_grants.h"

#include "common/atomic_file.h"
#include "common/json_record.h"
#include "common/json_writing.h"
#include "common/try.h"
#include "macro/trust/approval_store.h"


namespace rararodar {
namespace {

constexpr size_t kMaxNesting = 128;

[[nodiscard]] JsonRecordResult<DefinitionGrant> read_grant(JsonRecordReader& reader) {
  DefinitionGrant grant;
  JsonRecordMap map(reader, "DefinitionGrant");
  map.field("macroId", grant.macro_id)
      .field("definitionHash", grant.definition_hash)
      .field("consentEpoch", grant.consent_epoch);
  RARARODAR_TRY(map.read());
  return grant;
}

struct Document {
  std::string schema;
  std::string protected_payload;
  std::vector<DefinitionGrant> grants;
};

[[nodiscard]] JsonRecordResult<Document> read_envelope(JsonRecordReader& reader) {
  Document document;
  JsonRecordMap map(reader, "DefinitionGrantsEnvelope");
  map.field("schema", document.schema).field("protectedPayload", document.protected_payload);
  RARARODAR_TRY(map.read());
  return document;
}

[[nodiscard]] JsonRecordResult<Document> read_payload(JsonRecordReader& reader) {
  Document document;
  JsonRecordMap map(reader, "DefinitionGrantsPayload");
  map.field("schema", document.schema).field("grants", document.grants, [](JsonRecordReader& r) {
    return read_list<DefinitionGrant>(r, read_grant);
  });
  RARARODAR_TRY(map.read());
  return document;
}

std::optional<Document> decode(std::string_view text, JsonRecordResult<Document> (*read)(JsonRecordReader&)) {
  JsonRecordReader reader(text, kMaxNesting);
  auto document = read(reader);
  if (!document || !reader.finish()) return std::nullopt;
  if (document->schema != kDefinitionGrantsSchema) return std::nullopt;
  return std::move(*document);
}

}  // namespace

bool is_valid_definition_grant(const DefinitionGrant& grant) {
  const std::string& hash = grant.definition_hash;
  return !grant.macro_id.empty() && grant.macro_id.size() <= 256 &&
         grant.macro_id.find('\0') == std::string::npos && hash.size() == 71 && hash.starts_with("sha256:") &&
         is_hex_text(std::string_view(hash).substr(7), 64) && is_hex_text(grant.consent_epoch, 32);
}

namespace {

[[nodiscard]] GrantsResult<std::vector<DefinitionGrant>> load_unlocked(const DefinitionGrantsFile& file) {
  auto bytes = read_file_bounded(file.path, kMaxDefinitionGrantsFileBytes);
  if (!bytes) {
    if (bytes.error() == ReadFileError::NotFound) return std::vector<DefinitionGrant>{};
    return std::unexpected(GrantsFailure{});
  }
  if (bytes->empty()) return std::unexpected(GrantsFailure{});
  auto envelope = decode(*bytes, read_envelope);
  if (!envelope) return std::unexpected(GrantsFailure{});
  auto plain = file.protector->unprotect(envelope->protected_payload);
  if (!plain) return std::unexpected(GrantsFailure{});
  auto payload = decode(plain->view(), read_payload);
  if (!payload || payload->grants.size() > kMaxDefinitionGrants) return std::unexpected(GrantsFailure{});
  for (const DefinitionGrant& grant : payload->grants) {
    if (!is_valid_definition_grant(grant)) return std::unexpected(GrantsFailure{});
  }
  return std::move(payload->grants);
}

[[nodiscard]] GrantsResult<void> save_unlocked(const DefinitionGrantsFile& file, const std::vector<DefinitionGrant>& grants) {
  std::string payload;
  JsonObjectWriter object(payload);
  object.field("schema", kDefinitionGrantsSchema);
  std::string& list = object.key("grants");
  list.push_back('[');
  for (size_t i = 0; i < grants.size(); ++i) {
    if (i) list.push_back(',');
    JsonObjectWriter grant(list);
    grant.field("macroId", grants[i].macro_id);
    grant.field("definitionHash", grants[i].definition_hash);
    grant.field("consentEpoch", grants[i].consent_epoch);
    grant.close();
  }
  list.push_back(']');
  object.close();
  auto sealed = file.protector->protect(payload);
  if (!sealed) return std::unexpected(GrantsFailure{});
  std::string envelope;
  JsonObjectWriter outer(envelope);
  outer.field("schema", kDefinitionGrantsSchema);
  outer.field("protectedPayload", *sealed);
  outer.close();
  if (envelope.size() > kMaxDefinitionGrantsFileBytes) return std::unexpected(GrantsFailure{});
  if (!write_file_atomically(file.path, envelope, file.path.parent_path())) return std::unexpected(GrantsFailure{});
  return {};
}

}  // namespace

GrantsResult<std::vector<DefinitionGrant>> load_definition_grants(const DefinitionGrantsFile& file) {
  std::lock_guard lock(*file.lock);
  return load_unlocked(file);
}

GrantsResult<void> save_definition_grants(const DefinitionGrantsFile& file, std::vector<DefinitionGrant> grants) {
  std::lock_guard lock(*file.lock);
  return save_unlocked(file, grants);
}

GrantsResult<void> add_definition_grant(const DefinitionGrantsFile& file, const DefinitionGrant& grant) {
  if (!is_valid_definition_grant(grant)) return std::unexpected(GrantsFailure{});
  std::lock_guard lock(*file.lock);
  auto grants = RARARODAR_TRY(load_unlocked(file));
  std::erase_if(grants, [&](const DefinitionGrant& stored) { return stored.macro_id == grant.macro_id; });
  if (grants.size() >= kMaxDefinitionGrants) return std::unexpected(GrantsFailure{});
  grants.push_back(grant);
  return save_unlocked(file, grants);
}

GrantsResult<void> remove_definition_grants(const DefinitionGrantsFile& file, std::string_view macro_id) {
  std::lock_guard lock(*file.lock);
  auto grants = RARARODAR_TRY(load_unlocked(file));
  std::erase_if(grants, [&](const DefinitionGrant& stored) { return stored.macro_id == macro_id; });
  return save_unlocked(file, grants);
}

GrantLookup has_definition_grant(const DefinitionGrantsFile& file, std::string_view macro_id,
                                 std::string_view definition_hash, std::string_view consent_epoch) {
  auto grants = load_definition_grants(file);
  if (!grants) return GrantLookup::Unreadable;
  for (const DefinitionGrant& grant : *grants) {
    if (grant.macro_id == macro_id && grant.definition_hash == definition_hash &&
        grant.consent_epoch == consent_epoch) {
      return GrantLookup::Granted;
    }
  }
  return GrantLookup::Absent;
}

}  // namespace rararodar
