/*
 * Takes the runtime folder when it is absolute and private to the effective user, else a per-uid
 * name in the temporary folder, then creates the choice and checks it.
 */
#include "platform/private_runtime_folder.h"

#include "common/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// lstat does not follow a final link, so a link to a private folder fails. Mode 0700 passes; 0750
// fails, as 0750 & 077 leaves 050.
bool is_own_private_folder(const fs::path& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

std::expected<fs::path, PipeError> private_runtime_folder() {
  fs::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && is_own_private_folder(runtime)) {
    folder = fs::path(runtime) / "rararodar";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = tmp && tmp[0] == '/' ? fs::path(tmp) : fs::path("/tmp");
    folder = base / ("rararodar-" + std::to_string(::geteuid()));
  }
  if (!ensure_private_folder(folder)) return std::unexpected(PipeError::SecurityDescriptor);
  if (!is_own_private_folder(folder)) return std::unexpected(PipeError::SecurityDescriptor);
  return folder;
}

}  // namespace rararodar
