#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace rararodar {

// The per-user key that seals secrets at rest. It lives in a private state folder, never in the data
// folder, so that a copied data folder carries no way to open its secrets.
inline constexpr size_t kSealingKeyBytes = 32;
inline constexpr const char* kSealingKeyFileName = "secret-sealing.key";

enum class SealingKeyError {
  NoStateFolder,  // neither XDG_STATE_HOME nor a home folder is known
  FolderUnsafe,   // the folder cannot be made private or is not ours
  Missing,        // no key file yet (only when loading without creating)
  Unsafe,            // the key file is a link, not a regular file, not ours or of the wrong size
  HardLinked,        // the key file has more than one name
  ReadableByOthers,  // the key file's mode lets others read or write it
  Io,
  Random,
};

// One line for the user: what is wrong with the key in `folder` and what to do about it.
std::string describe(SealingKeyError error, const std::filesystem::path& folder);

// The key bytes, wiped when released.
class SealingKey {
 public:
  SealingKey() = default;
  SealingKey(const SealingKey&) = delete;
  SealingKey& operator=(const SealingKey&) = delete;
  SealingKey(SealingKey&& other) noexcept;
  SealingKey& operator=(SealingKey&& other) noexcept;
  ~SealingKey();

  std::array<std::byte, kSealingKeyBytes>& bytes() { return bytes_; }
  const std::array<std::byte, kSealingKeyBytes>& bytes() const { return bytes_; }

 private:
  std::array<std::byte, kSealingKeyBytes> bytes_{};
};

// `$XDG_STATE_HOME/rararodar` when XDG_STATE_HOME is an absolute path, else `~/.local/state/rararodar`.
[[nodiscard]] std::expected<std::filesystem::path, SealingKeyError> default_sealing_key_folder();

// Reads the key of `folder`; a missing key is `Missing`.
[[nodiscard]] std::expected<SealingKey, SealingKeyError> load_sealing_key(const std::filesystem::path& folder);

// Reads the key, or makes it once from the kernel's generator. The file is written under a temporary
// name created O_EXCL 0600 and published with link(), so a second process racing for the first key
// either publishes its own or reads the one that won, never a half-written file.
[[nodiscard]] std::expected<SealingKey, SealingKeyError> load_or_create_sealing_key(const std::filesystem::path& folder);

}  // namespace rararodar
