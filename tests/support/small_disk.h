#pragma once

#include "support/temp_folder.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rararodar::test {

// A small tmpfs of its own, mounted over a fresh folder, that `fill` leaves without room: the writes a full disk
// refuses then fail as they do on one (ENOSPC). Mounting takes root; `why_not` says what stopped it otherwise.
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes = 1 << 20) : SmallDisk(std::nullopt, bytes) {}
  // Mounted over `where`, an empty folder the caller made: a program's own data folder, say.
  SmallDisk(std::optional<std::filesystem::path> where, size_t bytes) {
    if (where) {
      path_ = std::move(*where);
    } else {
      own_folder_.emplace("small-disk");
      path_ = own_folder_->path();
    }
    if (::geteuid() != 0) {
      why_not_ = "mounting a small disk takes root";
      return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why_not_ = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) (void)::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& why_not() const { return why_not_; }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Takes every block left; true once a write was refused for want of space.
  bool fill() {
    const int fd = ::open((path() / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'x');
    // A short write takes the last blocks; the write after it is refused.
    while (::write(fd, block.data(), block.size()) >= 0 || errno == EINTR) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
  }

 private:
  std::optional<TempFolder> own_folder_;
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace rararodar::test
