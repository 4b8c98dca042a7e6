#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/digest.h"
#include "common/network_error_kind.h"
#include "transform/ai_service.h"

namespace rararodar {

// The recorded consent of one file; every failure of this file is ConsentUnusable (4).
struct AiConsentDocument {
  std::string binding;  // 64 lower-case hex digits
  bool granted = false;
  uint64_t revision = 0;  // from 1
  bool operator==(const AiConsentDocument&) const = default;
};

inline constexpr std::string_view kConsentSchema = "rararodar-ai-consent-v1";
inline constexpr size_t kMaxConsentFileBytes = 4096;
inline constexpr std::string_view kGeneralConsentFileName = "ai-consent.json";

// The path with everything after the last "." of its file name replaced by `extension` (a dot and the text
// appended when the name has none).
std::filesystem::path replace_consent_extension(const std::filesystem::path& path, std::string_view extension);
// `ai-consent.text-<sha256 of purpose>.consent.json` and `ai-consent.image-consent.json` beside the general file.
std::filesystem::path text_consent_path(const std::filesystem::path& general_path, std::string_view purpose);
std::filesystem::path image_consent_path(const std::filesystem::path& general_path);

// Exactly the bytes written to disk: the four keys in order, compact, no final line feed.
std::string encode_consent_document(const AiConsentDocument& document);
// The object or the four-value array form; unreadable or foreign documents give nothing.
[[nodiscard]] std::optional<AiConsentDocument> decode_consent_document(std::string_view bytes);

struct ConsentFileBytes {
  std::string bytes;  // empty when the file does not exist
  Sha256Digest digest;
};
[[nodiscard]] AiResult<ConsentFileBytes> read_consent_file(const std::filesystem::path& path);

// Reads and writes one consent file. A save needs a load through the same store before it and succeeds only
// when the file is still byte for byte what that load read; exclusion between writers (threads, processes,
// other stores) is an exclusive `flock` on a lock file beside it. A lock file nobody holds is what a
// crashed saver left: it is taken over, so a crash never blocks consent for good.
class FileConsentStore {
 public:
  explicit FileConsentStore(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // No document, or the document.
  [[nodiscard]] AiResult<std::optional<AiConsentDocument>> load();
  // `expected_revision`: what the load found (nothing for no document). The caller checks binding and
  // revision. A document written whose lock could not be cleanly released still counts as saved.
  [[nodiscard]] AiResult<void> save(std::optional<uint64_t> expected_revision, const AiConsentDocument& document);

 private:
  enum class CacheState : uint8_t { NotLoaded, Absent, Present };
  struct Cache {
    CacheState state = CacheState::NotLoaded;
    uint64_t revision = 0;
    Sha256Digest fingerprint{};
  };

  [[nodiscard]] AiResult<void> save_holding_lock(std::optional<uint64_t> expected_revision,
                                                 const AiConsentDocument& document);

  std::filesystem::path path_;
  std::mutex mutex_;  // guards only `cache_`
  Cache cache_;
};

}  // namespace rararodar
