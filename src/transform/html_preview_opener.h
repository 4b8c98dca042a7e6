#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_opener.h"

namespace rararodar {

// The preview pages written in this run. The folder is private to the user: under $XDG_RUNTIME_DIR when
// set, else a fresh mkdtemp folder in the temporary folder.
struct HtmlPreviewState {
  std::mutex lock;
  std::filesystem::path folder;  // empty until the first preview
  uint64_t next_number = 0;
  std::vector<std::filesystem::path> files;
};

// The page that frames an untrusted document: sandboxed iframe, no scripts, only inline styles and data images.
std::string build_html_preview_page(std::string_view document);

// Writes the framed document to a new file of the preview folder and opens it in the browser. Fails with
// "transform_rejected".
[[nodiscard]] std::expected<void, std::string> open_html_preview(HtmlPreviewState& state, std::string_view document,
                                                   DesktopOpener& opener);

// The same with the folder roots given (tests): `runtime_folder` may be empty.
[[nodiscard]] std::expected<void, std::string> open_html_preview_in(HtmlPreviewState& state, std::string_view document,
                                                      DesktopOpener& opener,
                                                      const std::filesystem::path& runtime_folder,
                                                      const std::filesystem::path& temporary_folder);

}  // namespace rararodar
