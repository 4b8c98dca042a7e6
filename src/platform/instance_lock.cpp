/*
 * Takes an exclusive flock without waiting and ties it to an open descriptor. The file is checked
 * through that descriptor, not its path, so the file that is checked is the one that gets locked.
 */
#include "platform/instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rararodar {

bool InstanceLock::release() {
  if (file_.get() < 0) return false;
  const bool unlocked = ::flock(file_.get(), LOCK_UN) == 0;
  file_.reset();
  return unlocked;
}

std::expected<std::optional<InstanceLock>, int> try_instance_lock(const std::filesystem::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return std::unexpected(errno);
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno);
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return std::unexpected(EPERM);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // Held elsewhere is an ordinary answer, an empty optional, kept apart from the errno failures.
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>{};
    return std::unexpected(errno);
  }
  return std::optional<InstanceLock>{InstanceLock(std::move(fd))};
}

}  // namespace rararodar
