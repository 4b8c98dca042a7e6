#pragma once

#include "common/base64.h"
#include "common/json_writing.h"
#include "macro/trust/approval_store.h"
#include "support/temp_folder.h"

#include <fstream>
#include <string>

namespace rararodar::test {

// Sealing without a key: Base64 of the plain text, with the sealing service's size rules. Lets a test
// hold more than the real service would seal.
class PlainTextProtector final : public SecretProtector {
 public:
  std::expected<std::string, SealError> protect(std::string_view plaintext) const override {
    if (plaintext.empty()) return std::unexpected(SealError::Empty);
    return base64_encode(plaintext);
  }
  std::expected<SecretBuffer, SealError> unprotect(std::string_view sealed_text) const override {
    auto bytes = base64_decode(sealed_text);
    if (!bytes) return std::unexpected(SealError::InvalidBase64);
    return SecretBuffer(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string envelope_of(std::string_view schema, std::string_view sealed) {
  std::string out;
  JsonObjectWriter object(out);
  object.field("schema", schema);
  object.field("protectedPayload", sealed);
  object.close();
  return out;
}

// An approval store in a temporary folder, sealed with a key of its own.
struct ApprovalStoreFixture {
  TempFolder folder{"approvals"};
  ApprovalStore store{folder.path() / "data" / "approvals.json",
                      std::make_shared<KeyFolderSecretProtector>(folder.path() / "key")};

  // Writes `payload_json` sealed in a valid envelope, bypassing every check.
  void write_payload_text(std::string_view payload_json) const {
    write_file(store.path, envelope_of(kApprovalEnvelopeSchema, *store.protector->protect(payload_json)));
  }
};

}  // namespace rararodar::test
