#include "macro/definitions/migration_files.h"

#include "common/file_descriptor.h"
#include "common/try.h"
#include "common/utf.h"
#include "macro/definitions/migrated_macro_definition.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

namespace rararodar {
namespace fs = std::filesystem;
namespace {

std::unexpected<MigrationError> fail(MigrationErrorCode code) { return std::unexpected(MigrationError{code, {}}); }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool all_hex(std::string_view text) { return std::ranges::all_of(text, is_hex_digit); }

bool exists_following_links(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

[[nodiscard]] std::expected<std::string, MigrationError> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(MigrationErrorCode::ContentMismatch);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(MigrationErrorCode::ContentMismatch);
  return bytes;
}

std::expected<void, MigrationError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(MigrationErrorCode::IoFailure);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Writes the temporary file and moves it to the target without replacing anything there.
[[nodiscard]] std::expected<void, MigrationError> publish_new_file(const fs::path& temporary, std::string_view bytes,
                                                     const fs::path& parent, int parent_fd, const fs::path& target) {
  {
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return fail(MigrationErrorCode::IoFailure);
    RARARODAR_TRY(write_all(fd.get(), bytes));
    if (::fsync(fd.get()) != 0) return fail(MigrationErrorCode::IoFailure);
  }
  RARARODAR_TRY(reject_reparse_points(parent));
  if (exists_following_links(target)) {
    RARARODAR_TRY(reject_reparse_points(target));
  }
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (!exists_following_links(target)) return fail(MigrationErrorCode::IoFailure);
    return verify_file_equals(target, bytes);
  }
  ::fsync(parent_fd);
  return {};
}

}  // namespace

std::string describe(const MigrationError& error) {
  static constexpr std::string_view names[] = {
      "SourceTooLarge", "JsonFailure",    "RecordInvalid",  "SourceNotObject", "FieldInvalid",    "IdInvalid",
      "IdDuplicate",    "OutputTooLarge", "SourceChanged",  "ContentMismatch", "PathUnsafe",      "IoFailure",
  };
  std::string out(names[static_cast<size_t>(error.code)]);
  if (!error.field.empty()) out += " (" + error.field + ")";
  return out;
}

std::expected<void, MigrationError> reject_reparse_points(const fs::path& path) {
  fs::path entry = path;
  while (true) {
    if (exists_following_links(entry)) {
      struct stat st {};
      if (::lstat(entry.c_str(), &st) != 0) return fail(MigrationErrorCode::IoFailure);
      if (S_ISLNK(st.st_mode)) return fail(MigrationErrorCode::PathUnsafe);
    } else {
      // A dangling link is still a link on the way.
      struct stat st {};
      if (::lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return fail(MigrationErrorCode::PathUnsafe);
    }
    fs::path parent = entry.parent_path();
    if (parent.empty() || parent == entry) return {};
    entry = parent;
  }
}

std::expected<void, MigrationError> verify_file_equals(const fs::path& path, std::string_view bytes) {
  RARARODAR_TRY(reject_reparse_points(path));
  auto content = RARARODAR_TRY(read_whole(path));
  if (content != bytes) return fail(MigrationErrorCode::ContentMismatch);
  return {};
}

std::expected<std::string, MigrationError> read_limited_file(const fs::path& path) {
  RARARODAR_TRY(reject_reparse_points(path));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(MigrationErrorCode::ContentMismatch);
  if (static_cast<uint64_t>(st.st_size) > max_migrated_file_bytes) return fail(MigrationErrorCode::ContentMismatch);
  auto bytes = RARARODAR_TRY(read_whole(path));
  if (bytes.size() > max_migrated_file_bytes) return fail(MigrationErrorCode::ContentMismatch);
  return bytes;
}

std::expected<void, MigrationError> verify_file_digest(const fs::path& path, std::string_view digest_text) {
  auto bytes = RARARODAR_TRY(read_limited_file(path));
  if (sha256_text(bytes) != digest_text) return fail(MigrationErrorCode::ContentMismatch);
  return {};
}

std::expected<void, MigrationError> write_new_migration_file(const fs::path& target, std::string_view bytes) {
  if (exists_following_links(target)) return verify_file_equals(target, bytes);
  fs::path parent = target.parent_path();
  if (parent.empty() || !target.has_filename()) return fail(MigrationErrorCode::PathUnsafe);
  RARARODAR_TRY(reject_reparse_points(parent));
  // Held open so the folder stays where it is while the file is written.
  FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return fail(MigrationErrorCode::PathUnsafe);
  std::string name = target.filename().string();
  if (!is_valid_utf8(name)) return fail(MigrationErrorCode::PathUnsafe);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto nanoseconds = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  fs::path temporary =
      parent / ("." + name + ".migration-" + std::to_string(::getpid()) + "-" + std::to_string(nanoseconds) + ".tmp");
  auto published = publish_new_file(temporary, bytes, parent, folder.get(), target);
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return published;
}

bool is_migrated_definition_file_name(std::string_view name) {
  return name.size() == 50 && name.starts_with("legacy-macro-") && name.ends_with(".json") &&
         all_hex(name.substr(13, 32));
}

}  // namespace rararodar
