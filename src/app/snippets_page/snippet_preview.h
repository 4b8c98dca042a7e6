#pragma once

// What the snippet preview panel shows of one snippet: its bodies' texts, the file names, the thumbnail
// and the format shown first.

#include "store/snippet_document.h"
#include "ui/snippets_page.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The first 20000 scalar values, "…" appended when there were more, every CR and LF a space.
std::string preview_body_text(std::string_view text);

// The file names of the first 100 paths, one a line; a path with no name ("/", or ending in "." or "..")
// gives no line, and bytes that are not UTF-8 become U+FFFD.
std::string preview_file_names(const std::vector<std::string>& paths);

struct PreviewSize {
  int width = 0;
  int height = 0;
  bool operator==(const PreviewSize&) const = default;
};
// The size that fits inside 144 x 64 keeping the aspect ratio, never enlarged, each side at least 1.
PreviewSize fit_preview_size(int width, int height);

struct SnippetPreview {
  std::string title;
  bool has_text = false;
  bool has_html = false;
  bool has_image = false;
  bool has_files = false;
  std::string text;
  std::string html;
  std::string files;
  QImage image;
  std::string image_state;
  std::string format;
};

// Loads the image of the stored path; a null image when it cannot be read.
using PreviewImageLoader = std::function<QImage(const std::filesystem::path&)>;
// The image a stored path names in `images_dir`, found as copying the snippet back finds it (so the paths of a
// folder moved to another place still show) and read without following a link; a null image otherwise.
QImage load_preview_image(const std::filesystem::path& images_dir, const std::filesystem::path& stored_path);

SnippetPreview build_snippet_preview(const SnippetItem& item, const PreviewImageLoader& load_image);

// The preview properties in the order the panel expects, `snippet_preview_visible` last.
void show_snippet_preview(SnippetsPage& page, const SnippetPreview& preview);

}  // namespace rararodar
