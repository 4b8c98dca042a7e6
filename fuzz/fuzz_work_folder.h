#pragma once

// What the fuzz targets that write files share: a broken promise aborts, and a private folder lasts the run.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace rararodar::fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

// A private folder for the whole run, on tmpfs where there is one, since the code under test syncs its files.
inline const std::filesystem::path& work_folder(std::string_view name) {
  struct Folder {
    std::filesystem::path path;
    explicit Folder(std::string_view name) {
      namespace fs = std::filesystem;
      std::string pattern = ((fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                             ("rararodar-fuzz-" + std::string(name) + "-XXXXXX"))
                                .string();
      require(::mkdtemp(pattern.data()) != nullptr);
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder(name);
  return folder.path;
}

}  // namespace rararodar::fuzz
