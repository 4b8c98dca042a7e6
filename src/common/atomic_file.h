#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace rararodar {

struct IoError {
  std::error_code code;  // errno category for system failures; empty for the texts below
  std::string message;   // "target path has no parent", "target filename is invalid",
                         // "reparse points are not writable storage", "failed to write whole buffer",
                         // or the failing call with the system's text
};

std::string describe(const IoError& error);

// A system error that says the disk (or the user's quota) had no room left for a write.
[[nodiscard]] bool is_out_of_space(std::error_code code);

// Replaces `target` so that readers see the old or the new bytes, never a mixture, and the new bytes are on
// disk when it returns: a temporary ".<name>.<GUID>.tmp" (0600) in the same folder, fsync, rename, fsync
// of the folder. Missing parent folders are created (0700).
//
// Links are refused in the target and in every ancestor up to and including `trusted_root`; the ancestors
// of `trusted_root` are not checked, so a home folder that is itself a link keeps working. With an empty
// `trusted_root` the target and its parent folder are checked.
[[nodiscard]] std::expected<void, IoError> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                   const std::filesystem::path& trusted_root = {});

// write_file_atomically in two steps, for a caller that writes large bytes at leisure and puts them in place at
// a moment of its choosing: the temporary file written and flushed, then the rename and the folder's flush. A
// prepared file that is not put in place is removed when it goes.
class PreparedFile {
 public:
  PreparedFile(std::filesystem::path temporary, std::filesystem::path target, std::filesystem::path trusted_root);
  PreparedFile(PreparedFile&& other) noexcept;
  PreparedFile& operator=(PreparedFile&&) = delete;
  PreparedFile(const PreparedFile&) = delete;
  PreparedFile& operator=(const PreparedFile&) = delete;
  ~PreparedFile();

 private:
  friend std::expected<void, IoError> put_prepared_file_in_place(PreparedFile& file);
  friend std::expected<std::optional<std::filesystem::path>, IoError> exchange_prepared_file_into_place(
      PreparedFile& file);
  std::filesystem::path temporary_;  // empty once put in place or moved from
  std::filesystem::path target_;
  std::filesystem::path trusted_root_;
};

[[nodiscard]] std::expected<PreparedFile, IoError> prepare_file_atomically(
    const std::filesystem::path& target, std::string_view bytes, const std::filesystem::path& trusted_root = {});
// Links in the target's path are checked again first. On failure the prepared file is removed.
[[nodiscard]] std::expected<void, IoError> put_prepared_file_in_place(PreparedFile& file);
// The same by one exchange of the two names, so that the file it replaced, exactly as it was at that instant, is
// left under the temporary name for the caller to look at and remove: what a rename after any check could replace
// unseen. None when nothing was there, or when the file system cannot exchange names (a plain rename is made).
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, IoError> exchange_prepared_file_into_place(
    PreparedFile& file);

// The link check alone (a dangling link as the path itself is skipped, as its target does not exist).
[[nodiscard]] std::expected<void, IoError> ensure_no_links(const std::filesystem::path& path,
                                             const std::filesystem::path& trusted_root = {});

// Reads a whole regular file without following a link at its final component, refusing files above
// `max_bytes` before reading them.
enum class ReadFileError { NotFound, IsLink, NotRegular, TooLarge, Io };
[[nodiscard]] std::expected<std::string, ReadFileError> read_file_bounded(const std::filesystem::path& path, size_t max_bytes);

// Creates `folder` (and missing parents) 0700 and checks that it is a real folder owned by this user.
[[nodiscard]] std::expected<void, IoError> ensure_private_folder(const std::filesystem::path& folder);

}  // namespace rararodar
