#pragma once

#include "platform/secret_sealing.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The user's approvals of exact macro definitions, sealed in "macro-definition-grants.json" in the data
// folder. Every call reads the file anew, under the file's one lock.

inline constexpr std::string_view kDefinitionGrantsFileName = "macro-definition-grants.json";
inline constexpr std::string_view kDefinitionGrantsSchema = "rararodar-macro-definition-grants-v1";
inline constexpr size_t kMaxDefinitionGrantsFileBytes = 1048576;
inline constexpr size_t kMaxDefinitionGrants = 1024;

struct DefinitionGrant {
  std::string macro_id;         // 1 to 256 bytes, no NUL
  std::string definition_hash;  // "sha256:" + 64 hex digits of either case
  std::string consent_epoch;    // 32 hex digits of either case
  bool operator==(const DefinitionGrant&) const = default;
};

struct DefinitionGrantsFile {
  std::filesystem::path path;
  std::shared_ptr<const SecretProtector> protector;
  // Shared by every copy: whoever holds one, each read and each read-change-write of the file waits for the
  // others, so a grant check never meets a revoke half-done and two changes never lose one another.
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
};

// Failures carry nothing: every one means "do not trust, do not overwrite".
struct GrantsFailure {};
template <typename T>
using GrantsResult = std::expected<T, GrantsFailure>;

bool is_valid_definition_grant(const DefinitionGrant& grant);

// A missing file is the empty list; a link, a folder, an empty or over-long file, or anything unreadable fails.
[[nodiscard]] GrantsResult<std::vector<DefinitionGrant>> load_definition_grants(const DefinitionGrantsFile& file);
// Replaces the file whole; the grants are not validated.
[[nodiscard]] GrantsResult<void> save_definition_grants(const DefinitionGrantsFile& file,
                                                        std::vector<DefinitionGrant> grants);
// Replaces the macro's earlier grant and puts the new one last; never overwrites an unreadable file.
[[nodiscard]] GrantsResult<void> add_definition_grant(const DefinitionGrantsFile& file, const DefinitionGrant& grant);
// Drops the macro's grants; never overwrites an unreadable file.
[[nodiscard]] GrantsResult<void> remove_definition_grants(const DefinitionGrantsFile& file, std::string_view macro_id);

enum class GrantLookup : uint8_t { Absent = 0, Granted = 1, Unreadable = 2 };
// Byte-exact comparison of all three texts.
GrantLookup has_definition_grant(const DefinitionGrantsFile& file, std::string_view macro_id,
                                 std::string_view definition_hash, std::string_view consent_epoch);

}  // namespace rararodar
