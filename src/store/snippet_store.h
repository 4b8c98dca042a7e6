#pragma once

#include "clipboard/clipboard_data.h"
#include "common/atomic_file.h"
#include "store/snippet_content_reader.h"
#include "store/snippet_document.h"
#include "store/snippet_store_error.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace rararodar {

inline constexpr std::string_view kDefaultSnippetGroup = "General";

// The file operations of the store; tests put failures in between.
class SnippetFileAccess {
 public:
  virtual ~SnippetFileAccess() = default;
  [[nodiscard]] virtual std::expected<std::string, ReadFileError> read(const std::filesystem::path& path, size_t max_bytes) = 0;
  [[nodiscard]] virtual std::expected<void, IoError> write(const std::filesystem::path& path, std::string_view bytes) = 0;
  // Removing a file that is already gone succeeds.
  [[nodiscard]] virtual std::expected<void, std::error_code> remove(const std::filesystem::path& path) = 0;
};
SnippetFileAccess& system_snippet_file_access();

// A deleted snippet and where it stood, kept for undo.
struct DeletedSnippet {
  size_t index;
  nlohmann::json value;
};

struct SnippetStore {
  std::filesystem::path path;
  std::vector<nlohmann::json> document;
  std::optional<std::string> persisted_bytes;
  std::optional<std::vector<DeletedSnippet>> undo_snapshot;
  SnippetFileAccess* files = &system_snippet_file_access();
};

enum class SnippetUpdateResult { Updated, NotFound };
enum class SnippetDeleteResult { Deleted, NotFound };
enum class SnippetUndoResult { Undone, NothingToUndo };

inline constexpr std::string_view kSnippetContentInvalid = "snippet_content_invalid";

[[nodiscard]] std::expected<SnippetStore, SnippetStoreError> open_snippet_store(
    const std::filesystem::path& path, SnippetFileAccess& files = system_snippet_file_access());
[[nodiscard]] std::expected<std::vector<SnippetItem>, SnippetStoreError> serialize_snippet_document(const SnippetStore& store);

[[nodiscard]] std::expected<void, SnippetStoreError> add_snippet(SnippetStore& store, std::string_view title, std::string_view group,
                                                   std::string_view memo, const SnippetContent& content,
                                                   std::string_view id, std::string_view timestamp);
[[nodiscard]] std::expected<SnippetUpdateResult, SnippetStoreError> update_snippet(SnippetStore& store, std::string_view id,
                                                                     std::string_view title, std::string_view group,
                                                                     std::string_view memo,
                                                                     const SnippetContent& content,
                                                                     std::string_view timestamp);
[[nodiscard]] std::expected<SnippetDeleteResult, SnippetStoreError> delete_snippet(SnippetStore& store, std::string_view id);
// Puts the snippets of the last delete back where they stood, into the list as it is now, so snippets added
// or edited since the delete stay.
[[nodiscard]] std::expected<SnippetUndoResult, SnippetStoreError> undo_last_snippet_change(SnippetStore& store);

// The snippet's content; none when no snippet has the id or it has no content; kSnippetContentInvalid when
// the stored content does not read. Image paths are honoured only inside the store's own images folder.
[[nodiscard]] std::expected<std::optional<ClipboardData>, std::string> find_snippet_by_id(const SnippetStore& store,
                                                                            std::string_view id);

// The "Images" folder beside the store's file, where the images of its records are written.
std::filesystem::path snippet_images_folder(const SnippetStore& store);

// The guarded rewrite of the whole file: conflict check, backup, atomic replace, read-back, and both files
// put back when a step after the first write fails.
[[nodiscard]] std::expected<void, SnippetStoreError> commit_snippet_document(SnippetStore& store,
                                                               std::vector<nlohmann::json> document);

std::filesystem::path snippet_backup_path(const std::filesystem::path& path);

}  // namespace rararodar
