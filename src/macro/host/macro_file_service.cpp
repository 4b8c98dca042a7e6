#include "macro/host/macro_file_service.h"

#include "common/hex.h"
#include "common/random.h"
#include "formats/png.h"
#include "platform/sandboxed_process.h"
#include "platform/verified_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace rararodar {
namespace {

constexpr const char* kImageFileName = "clipboard.png";
constexpr std::string_view kImageFolderPrefix = "rararodar-macro-image-";

std::unexpected<MacroFileError> failed(MacroFileError error) { return std::unexpected(error); }

std::optional<std::pair<dev_t, ino_t>> identity_of(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

bool is_private_file(int folder) {
  struct stat status {};
  return ::fstatat(folder, kImageFileName, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

LocalMacroFileService::LocalMacroFileService(std::filesystem::path temporary_folder)
    : temporary_folder_(std::move(temporary_folder)) {}

LocalMacroFileService::~LocalMacroFileService() {
  if (!image_folder_) return;
  // Through the held folder, so a name swapped in meanwhile loses nothing of someone else's.
  (void)::unlinkat(image_folder_->folder.get(), kImageFileName, 0);
  const auto held = identity_of(image_folder_->folder.get());
  FileDescriptor again(::open(image_folder_->path.c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC));
  if (held && again.valid() && identity_of(again.get()) == held) (void)::rmdir(image_folder_->path.c_str());
}

std::expected<void, MacroFileError> LocalMacroFileService::write_macro_file(std::string_view path,
                                                                            std::span<const std::byte> bytes) {
  auto written = rararodar::write_macro_file(path, bytes);
  if (!written) return failed(written.error());
  return {};
}

std::expected<std::string, MacroFileError> LocalMacroFileService::clipboard_image_file(const Bgra8Image& image) {
  if (image_folder_) {
    if (!is_private_file(image_folder_->folder.get())) return failed(MacroFileError::Unavailable);
    return (image_folder_->path / kImageFileName).string();
  }
  const auto png = encode_png_image(image);
  if (!png) return failed(MacroFileError::Unavailable);
  if (png->empty() || png->size() > kMacroFileMaxBytes) return failed(MacroFileError::TooLarge);

  const FileDescriptor parent(::open(temporary_folder_.c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC));
  if (!parent.valid()) return failed(MacroFileError::Unavailable);
  std::array<std::byte, 32> unique{};
  if (!fill_random(unique)) return failed(MacroFileError::Unavailable);
  const std::string name = std::string(kImageFolderPrefix) + hex_encode_lower(unique);
  if (::mkdirat(parent.get(), name.c_str(), 0700) != 0) return failed(MacroFileError::Unavailable);
  FileDescriptor folder(::openat(parent.get(), name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC));
  const auto identity = folder.valid() ? identity_of(folder.get()) : std::nullopt;
  if (!identity) {
    (void)::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
    return failed(MacroFileError::Unavailable);
  }
  image_folder_ = ImageFolder{std::move(folder), temporary_folder_ / name};
  const int held = image_folder_->folder.get();
  // A run started as another user (root's runs are nobody's) is let through the folder, which stays this
  // process's, by its group alone, and the file is that user's alone.
  const SandboxRunUser user = sandbox_run_user();
  if (!user.is_this_user() && (::fchown(held, static_cast<uid_t>(-1), user.gid) != 0 || ::fchmod(held, 0710) != 0)) {
    return failed(MacroFileError::Unavailable);
  }
  const FileDescriptor file(::openat(held, kImageFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return failed(MacroFileError::Unavailable);
  std::span<const std::byte> rest(*png);
  while (!rest.empty()) {
    const ssize_t wrote = ::write(file.get(), rest.data(), rest.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return failed(MacroFileError::Unavailable);
    rest = rest.subspan(static_cast<size_t>(wrote));
  }
  if (!user.is_this_user() && ::fchown(file.get(), user.uid, user.gid) != 0) return failed(MacroFileError::Unavailable);
  // The name the script is given must still lead to the folder that was written.
  const FileDescriptor again(::openat(parent.get(), name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC));
  if (!again.valid() || identity_of(again.get()) != identity) return failed(MacroFileError::Unavailable);
  return (image_folder_->path / kImageFileName).string();
}

std::unique_ptr<MacroFileService> new_local_macro_file_service() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) folder = "/tmp";
  return std::make_unique<LocalMacroFileService>(std::move(folder));
}

}  // namespace rararodar
