#include "app/snippets_page/snippet_preview.h"

#include "clipboard/snippet_image_preview.h"
#include "common/utf.h"
#include "store/history_asset_ledger.h"

#include <algorithm>
#include <cmath>

namespace rararodar {
namespace {

constexpr size_t kMaxBodyCharacters = 20'000;
constexpr size_t kMaxFileLines = 100;
constexpr int kThumbnailWidth = 144;
constexpr int kThumbnailHeight = 64;

// Invalid bytes become U+FFFD one by one.
std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t offset = 0; offset < bytes.size();) {
    const auto decoded = decode_utf8_at(bytes, offset);
    if (!decoded) {
      append_utf8(out, U'\uFFFD');
      ++offset;
      continue;
    }
    out.append(bytes.substr(offset, decoded->length));
    offset += decoded->length;
  }
  return out;
}

// The last component of a path with either separator; none for a root or a step up.
std::optional<std::string_view> file_name_of(std::string_view path) {
  // A trailing separator ("/" itself, "/home/") leaves the file name empty.
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) return std::nullopt;
  const size_t cut = path.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // A bare drive such as "C:" has no file name either.
  if (cut == std::string_view::npos && name.size() == 2 && name[1] == ':') return std::nullopt;
  return name;
}

}  // namespace

std::string preview_body_text(std::string_view text) {
  const std::string valid = lossy_utf8(text);
  std::string out;
  out.reserve(std::min(valid.size(), kMaxBodyCharacters * 4) + 3);
  size_t count = 0;
  size_t offset = 0;
  for (; offset < valid.size() && count < kMaxBodyCharacters; ++count) {
    const auto decoded = decode_utf8_at(valid, offset);
    const char c = valid[offset];
    if (c == '\r' || c == '\n') {
      out += ' ';
    } else {
      out.append(valid, offset, decoded->length);
    }
    offset += decoded->length;
  }
  if (offset < valid.size()) out += "…";
  return out;
}

std::string preview_file_names(const std::vector<std::string>& paths) {
  std::string out;
  const size_t end = std::min(paths.size(), kMaxFileLines);
  for (size_t i = 0; i < end; ++i) {
    const auto name = file_name_of(paths[i]);
    if (!name) continue;
    if (!out.empty()) out += '\n';
    out += lossy_utf8(*name);
  }
  return out;
}

PreviewSize fit_preview_size(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const double scale = std::min({1.0, static_cast<double>(kThumbnailWidth) / width,
                                 static_cast<double>(kThumbnailHeight) / height});
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

QImage load_preview_image(const std::filesystem::path& images_dir, const std::filesystem::path& stored_path) {
  const auto name = asset_name_of_reference(stored_path.string(), images_dir);
  if (!name) return {};
  const auto image = load_snippet_image_preview(images_dir / *name, SnippetImagePreviewLimits{});
  if (!image) return {};
  QImage wrapped(reinterpret_cast<const uchar*>(image->pixels().data()), static_cast<int>(image->width()),
                 static_cast<int>(image->height()), static_cast<qsizetype>(image->stride()), QImage::Format_ARGB32);
  return wrapped.copy();
}

SnippetPreview build_snippet_preview(const SnippetItem& item, const PreviewImageLoader& load_image) {
  const auto& content = item.content;
  SnippetPreview preview;
  preview.title = item.title;
  preview.has_text = content.text.has_value() && (content.kinds & 1u) != 0;
  preview.has_html = content.html.has_value() && (content.kinds & 2u) != 0;
  preview.has_image = content.image_file_path.has_value() && (content.kinds & 4u) != 0;
  preview.has_files = !content.file_paths.empty();
  preview.text = content.text ? preview_body_text(*content.text) : std::string();
  preview.html = content.html ? preview_body_text(*content.html) : std::string();
  preview.files = preview_file_names(content.file_paths);
  if (content.image_file_path && load_image) {
    const QImage loaded = load_image(std::filesystem::path(*content.image_file_path));
    if (!loaded.isNull()) {
      const auto size = fit_preview_size(loaded.width(), loaded.height());
      preview.image = size.width == loaded.width() && size.height == loaded.height()
                          ? loaded
                          : loaded.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
  }
  if (!preview.image.isNull()) {
    preview.image_state = "Image preview";
  } else {
    preview.image_state = preview.has_image ? "Image preview unavailable" : "No image";
  }
  preview.format = preview.has_image ? "Image" : preview.has_text ? "Text" : preview.has_html ? "HTML" : "Files";
  return preview;
}

void show_snippet_preview(SnippetsPage& page, const SnippetPreview& preview) {
  page.set_snippet_preview_title(preview.title);
  page.set_snippet_preview_has_text(preview.has_text);
  page.set_snippet_preview_has_html(preview.has_html);
  page.set_snippet_preview_has_image(preview.has_image);
  page.set_snippet_preview_has_files(preview.has_files);
  page.set_snippet_preview_text(preview.text);
  page.set_snippet_preview_html(preview.html);
  page.set_snippet_preview_files(preview.files);
  page.set_snippet_preview_image_state(preview.image_state);
  page.set_snippet_preview_image(preview.image);
  page.set_snippet_preview_format(preview.format);
  page.set_snippet_preview_visible(true);
}

}  // namespace rararodar
