#pragma once

// The system-call steps every file writer here shares: whole writes, folder creation and folder fsync.
// Errors carry errno in the generic category.

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace rararodar {

// Writes every byte, retrying after signals. A write that makes no progress fails with an empty code, so a
// caller can tell it from a system error.
[[nodiscard]] std::expected<void, std::error_code> write_all(int fd, std::string_view bytes);

// fsync of a folder, so that a rename or a new entry inside it is on disk. An empty path is the current folder.
[[nodiscard]] std::expected<void, std::error_code> fsync_folder(const std::filesystem::path& folder);

struct FolderChainError {
  std::error_code code;
  std::filesystem::path folder;  // the folder mkdir failed on
};

// Creates every missing folder from the root down (0700); folders that exist are left as they are.
[[nodiscard]] std::expected<void, FolderChainError> create_folder_chain(const std::filesystem::path& folder);

}  // namespace rararodar
