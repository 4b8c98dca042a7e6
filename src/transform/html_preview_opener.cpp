#include "transform/html_preview_opener.h"

#include "common/try.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/atomic_file.h"
#include "common/file_writing.h"
#include "transform/shell_launches.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

const std::string kRejected = "transform_rejected";

std::string replace_all(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

std::string folder_prefix() { return "rararodar-html-preview-" + std::to_string(::getpid()); }

// $XDG_RUNTIME_DIR is the user's own 0700 folder, so a fixed name there is safe; the shared temporary
// folder gets an unpredictable one.
[[nodiscard]] std::expected<fs::path, std::string> make_preview_folder(const fs::path& runtime_folder,
                                                         const fs::path& temporary_folder) {
  if (!runtime_folder.empty() && runtime_folder.is_absolute()) {
    const fs::path folder = runtime_folder / folder_prefix();
    if (ensure_private_folder(folder)) return folder;
  }
  std::string pattern = (temporary_folder / (folder_prefix() + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(kRejected);
  if (!ensure_private_folder(pattern)) return std::unexpected(kRejected);
  return fs::path(pattern);
}

// A new file only: never an existing one, never through a link.
bool write_new_private_file(const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes).has_value();
  const bool closed = ::close(fd) == 0;
  return written && closed;
}

fs::path default_temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

}  // namespace

std::string build_html_preview_page(std::string_view document) {
  const std::string escaped = replace_all(replace_all(document, '&', "&amp;"), '"', "&quot;");
  std::string page =
      "<!doctype html><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
      "style-src 'unsafe-inline'\">"
      "<style>html,body,iframe{box-sizing:border-box;width:100%;height:100%;margin:0;border:0}</style>"
      "<iframe sandbox srcdoc=\"";
  page += escaped;
  page += "\"></iframe>";
  return page;
}

std::expected<void, std::string> open_html_preview_in(HtmlPreviewState& state, std::string_view document,
                                                      DesktopOpener& opener, const fs::path& runtime_folder,
                                                      const fs::path& temporary_folder) {
  const std::string page = build_html_preview_page(document);
  fs::path file;
  {
    std::lock_guard guard(state.lock);
    if (state.folder.empty()) {
      state.folder = RARARODAR_TRY(make_preview_folder(runtime_folder, temporary_folder));
    }
    file = state.folder / ("preview-" + std::to_string(state.next_number++) + ".html");
    if (!write_new_private_file(file, page)) return std::unexpected(kRejected);
    state.files.push_back(file);
  }
  if (shell_open(file.string(), opener) != ShellLaunchResult::Opened) return std::unexpected(kRejected);
  return {};
}

std::expected<void, std::string> open_html_preview(HtmlPreviewState& state, std::string_view document,
                                                   DesktopOpener& opener) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return open_html_preview_in(state, document, opener, runtime ? fs::path(runtime) : fs::path(),
                              default_temporary_folder());
}

}  // namespace rararodar
