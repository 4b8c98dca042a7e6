#include "store/stored_clipboard_data.h"

#include "clipboard/unknown_format_json.h"
#include "common/try.h"
#include "store/compact_item_text.h"
#include "store/content_hash.h"
#include "store/history_asset_ledger.h"
#include "store/history_files.h"
#include "store/image_asset.h"

namespace rararodar {
namespace {

constexpr uint64_t kMaxHtmlBytes = 8'388'608;
constexpr std::string_view kStartMarker = "<!--StartFragment-->";
constexpr std::string_view kEndMarker = "<!--EndFragment-->";

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

std::unexpected<HistoryFullStoreError> invalid() { return std::unexpected(HistoryFullStoreError::invalid()); }

[[nodiscard]] std::expected<CfHtml, HistoryFullStoreError> html_from_stored_text(const std::string& stored) {
  if (auto parsed = parse_cf_html(stored, kMaxHtmlBytes)) return std::move(*parsed);
  std::string_view fragment = stored;
  if (stored.size() > 7 && stored.starts_with("Version:")) {
    auto start = fragment.find(kStartMarker);
    if (start != std::string_view::npos) {
      auto fragment_start = start + kStartMarker.size();
      auto end = fragment.find(kEndMarker, fragment_start);
      if (end != std::string_view::npos) fragment = fragment.substr(fragment_start, end - fragment_start);
    }
  }
  auto built = build_cf_html_document(fragment, kMaxHtmlBytes);
  if (!built) return invalid();
  return std::move(*built);
}

[[nodiscard]] std::expected<Bgra8Image, HistoryFullStoreError> image_from_stored_path(const std::string& path,
                                                                       const std::filesystem::path& images_dir) {
  auto name = asset_name_of_reference(path, images_dir);
  if (!name) return invalid();
  auto bytes = RARARODAR_TRY(read_file_in_folder(images_dir, *name, kImageAssetMaxBytes));
  return decode_image_asset(bytes);
}

}  // namespace

std::expected<nlohmann::json, HistoryFullStoreError> store_clipboard_data(
    const HistoryFullStore& store, const ClipboardData& data, std::vector<std::filesystem::path>& pending_ledgers) {
  nlohmann::json image_path = nullptr;
  if (data.image()) {
    auto published = RARARODAR_TRY(publish_image_asset(store, *data.image(), pending_ledgers));
    image_path = std::move(published);
  }
  const auto bits = clipboard_presence_bits(data);
  nlohmann::json unknown_formats = nlohmann::json::array();
  for (const auto& format : data.unknown_formats()) unknown_formats.push_back(unknown_format_to_json(format));
  nlohmann::json record = nlohmann::json::object();
  record["DataType"] = bits;
  record["FilePathsData"] = file_path_texts(data.file_paths());
  record["Formats"] = bits;
  record["HtmlData"] = data.html() ? nlohmann::json(cf_html_fragment(*data.html())) : nlohmann::json(nullptr);
  record["ImageFilePath"] = std::move(image_path);
  record["TextData"] = data.text() ? nlohmann::json(*data.text()) : nlohmann::json(nullptr);
  record["UnknownFormats"] = std::move(unknown_formats);
  return record;
}

std::expected<ClipboardData, HistoryFullStoreError> read_stored_clipboard_data(const nlohmann::json& record,
                                                                              const std::filesystem::path& images_dir) {
  if (!record.is_object()) return invalid();
  ClipboardParts parts;

  if (const auto* text = member(record, "TextData")) {
    auto stored = stored_text(*text);
    if (!stored) return invalid();
    parts.text = std::move(*stored);
  }
  if (const auto* html = member(record, "HtmlData")) {
    auto stored = stored_text(*html);
    if (!stored) return invalid();
    auto document = RARARODAR_TRY(html_from_stored_text(*stored));
    parts.html = std::move(document);
  }
  if (const auto* path = member(record, "ImageFilePath")) {
    if (!path->is_string()) return invalid();
    auto image = RARARODAR_TRY(image_from_stored_path(path->get_ref<const std::string&>(), images_dir));
    parts.image = std::move(image);
  }
  if (const auto* paths = member(record, "FilePathsData")) {
    if (!paths->is_array()) return invalid();
    for (const auto& path : *paths) {
      if (!path.is_string()) return invalid();
      parts.file_paths.push_back(path.get<std::string>());
    }
  }
  if (const auto* formats = member(record, "UnknownFormats")) {
    if (!formats->is_array()) return std::unexpected(HistoryFullStoreError::json("invalid type, expected a sequence"));
    for (const auto& element : *formats) {
      auto format = unknown_format_from_json(element);
      if (!format) return std::unexpected(HistoryFullStoreError::json(format.error()));
      parts.unknown_formats.push_back(std::move(*format));
    }
  }
  auto assembled = assemble_clipboard_data(std::move(parts));
  if (!assembled) return invalid();
  return std::move(*assembled);
}

}  // namespace rararodar
