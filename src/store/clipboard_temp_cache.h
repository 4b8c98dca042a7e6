#pragma once

// Copies of large clipboard texts and of every clipboard image, kept in temporary files while the program
// runs. Each file is private (0600), written once, closed at once and removed when the cache trims it or
// is released, so the cache holds no descriptor per item; files that a crash left behind are removed when
// the next cache opens the folder.

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "clipboard/clipboard_port.h"
#include "common/named_mutex.h"

namespace rararodar {

inline constexpr std::string_view CLIPBOARD_CACHE_UNAVAILABLE = "clipboard_cache_unavailable";
inline constexpr std::string_view TEMP_CACHE_FILE_PREFIX = "rararodar_tmp_";
// Bounds the files as well as their bytes, whatever the byte limit allows.
inline constexpr size_t MAX_TEMP_CACHE_FILES = 256;

struct TempCacheError {
  enum class Kind { InvalidInput, InvalidData, Io } kind;
  std::string message;
};

struct TempCacheSettings {
  std::string temp_directory_path;  // TempDirectoryPath
  uint64_t max_total_bytes = 10'737'418'240;
  uint64_t text_threshold_bytes = 5'242'880;
};

struct TempCacheLocation {
  std::filesystem::path folder;
  uint64_t max_total_bytes = 0;
  uint64_t text_threshold_bytes = 0;
};

// The settings folder joined with "TempCache", or "Rararodar-TempCache" in the temporary folder when the
// settings path has no folder.
std::filesystem::path default_temp_cache_folder(const std::filesystem::path& settings_path);

// Trimmed TempDirectoryPath as it stands (relative to the current folder), else the default folder.
[[nodiscard]] std::expected<TempCacheLocation, TempCacheError> resolve_temp_cache_folder(const TempCacheSettings& settings,
                                                                          const std::filesystem::path& default_folder);

// Creates "rararodar_tmp_<GUID>.<extension>" in the folder, refusing a folder or ancestor that is not a real
// folder (a link the user owns, a file). Returns the path of the new, still empty file.
[[nodiscard]] std::expected<std::filesystem::path, TempCacheError> create_temp_cache_file(const std::filesystem::path& folder,
                                                                           std::string_view extension);

class ClipboardTempCache {
 public:
  struct CachedFile {
    std::filesystem::path path;
    uint64_t size;
  };
  struct State {
    TempCacheLocation location;
    std::filesystem::path default_folder;
    std::deque<CachedFile> files;  // oldest first
    uint64_t total_bytes = 0;
    bool write_failed = false;
  };

  [[nodiscard]] static std::expected<std::shared_ptr<ClipboardTempCache>, TempCacheError> open(
      const TempCacheSettings& settings, const std::filesystem::path& default_folder);
  ~ClipboardTempCache();
  ClipboardTempCache(const ClipboardTempCache&) = delete;
  ClipboardTempCache& operator=(const ClipboardTempCache&) = delete;

  // The cache lock; its poisoning is tolerated: caching reads then fail with "clipboard_cache_unavailable".
  NamedMutex<State>& lock() { return state_; }

  // Takes and clears the write-failed flag; false when the lock is busy or poisoned (try again next tick).
  bool take_write_failed();

 private:
  explicit ClipboardTempCache(State state) : state_("cache", std::move(state)) {}
  NamedMutex<State> state_;
};

// Called with the cache lock held.
[[nodiscard]] std::expected<void, TempCacheError> write_temp_cache_file(ClipboardTempCache::State& cache, std::string_view bytes,
                                                          std::string_view extension);
[[nodiscard]] std::expected<void, TempCacheError> cache_clipboard_item(ClipboardTempCache::State& cache, const ClipboardData& data);

// A clipboard port that leaves a cache copy of what it reads; publishing passes straight through.
class CachingClipboard final : public ClipboardPort {
 public:
  CachingClipboard(std::shared_ptr<ClipboardPort> port, std::shared_ptr<ClipboardTempCache> cache)
      : port_(std::move(port)), cache_(std::move(cache)) {}
  [[nodiscard]] std::expected<ClipboardData, std::string> read_clipboard_item() override;
  [[nodiscard]] std::expected<ClipboardData, std::string> read_clipboard_change(std::uint32_t sequence) override;
  [[nodiscard]] std::expected<std::uint32_t, std::string> publish_clipboard_item(const ClipboardData& data) override;

 private:
  [[nodiscard]] std::expected<ClipboardData, std::string> keep_cache_copy(std::expected<ClipboardData, std::string> item);

  std::shared_ptr<ClipboardPort> port_;
  std::shared_ptr<ClipboardTempCache> cache_;
};

std::shared_ptr<ClipboardPort> new_caching_clipboard(std::shared_ptr<ClipboardPort> port,
                                                     std::shared_ptr<ClipboardTempCache> cache);

// Two-phase change of the cache's folder and limits when the temporary-cache settings change.
class TempCacheReconfiguration {
 public:
  struct Failure {
    bool lock_poisoned;
    std::string message;
  };
  [[nodiscard]] static std::expected<TempCacheReconfiguration, Failure> prepare(std::shared_ptr<ClipboardTempCache> cache,
                                                                   const TempCacheSettings& settings);
  [[nodiscard]] std::expected<void, LockPoisoned> commit();
  [[nodiscard]] std::expected<void, LockPoisoned> roll_back();

 private:
  TempCacheReconfiguration(std::shared_ptr<ClipboardTempCache> cache, TempCacheLocation old_location,
                           TempCacheLocation new_location)
      : cache_(std::move(cache)), old_(std::move(old_location)), new_(std::move(new_location)) {}
  [[nodiscard]] std::expected<void, LockPoisoned> apply(const TempCacheLocation& location);
  std::shared_ptr<ClipboardTempCache> cache_;
  TempCacheLocation old_;
  TempCacheLocation new_;
};

}  // namespace rararodar
