#pragma once

// A lock held by one process at a time and given up by the kernel when that process ends, however it
// ends: an exclusive `flock` on a file in the private runtime folder.

#include "common/file_descriptor.h"

#include <expected>
#include <filesystem>
#include <optional>

namespace rararodar {

class InstanceLock {
 public:
  explicit InstanceLock(FileDescriptor file) : file_(std::move(file)) {}
  InstanceLock(InstanceLock&&) noexcept = default;
  InstanceLock& operator=(InstanceLock&&) noexcept = default;
  // Unlocks and closes; the lock file stays, since removing it would let two processes lock two inodes.
  [[nodiscard]] bool release();

 private:
  FileDescriptor file_;
};

// The lock, or nothing when another process holds it. A lock file that is a link or belongs to another
// user is an error (errno value).
[[nodiscard]] std::expected<std::optional<InstanceLock>, int> try_instance_lock(const std::filesystem::path& file);

}  // namespace rararodar
