#include "store/history_store.h"

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/try.h"
#include "common/utf.h"
#include "store/history_files.h"
#include "store/history_trimming.h"
#include "store/item_text_checks.h"

#include "common/text_trim.h"

namespace rararodar {
namespace {

constexpr size_t kMaxTextUtf16Units = 1'048'575;

bool is_acceptable_capture_text(std::string_view text) {
  if (text.empty() || !is_valid_utf8(text) || utf16_length_of_utf8(text) > kMaxTextUtf16Units) return false;
  for (size_t offset = 0; offset < text.size();) {
    auto decoded = decode_utf8_at(text, offset);
    if (!decoded) return false;
    char32_t c = decoded->code_point;
    if (is_control_character(c) && c != U'\t' && c != U'\n' && c != U'\r') return false;
    offset += decoded->length;
  }
  return true;
}

std::unexpected<HistoryStoreError> error_of(HistoryStoreErrorKind kind) {
  return std::unexpected(HistoryStoreError::of(kind));
}

HistoryItem plain_capture_item(std::string_view text, std::string_view id, std::string_view timestamp) {
  nlohmann::json original = nlohmann::json::object();
  original["Formats"] = 1;
  original["TextData"] = std::string(text);
  original["HtmlData"] = nullptr;
  original["ImageFilePath"] = nullptr;
  original["FilePathsData"] = nullptr;
  original["DataType"] = 1;
  nlohmann::json item = nlohmann::json::object();
  item["Id"] = std::string(id);
  item["Timestamp"] = std::string(timestamp);
  item["OriginalDataType"] = 1;
  item["OriginalClipboardData"] = std::move(original);
  item["TransformationName"] = std::string(kCaptureTransformationName);
  item["ResultDataType"] = nullptr;
  item["ResultClipboardData"] = nullptr;
  item["IsPinned"] = false;
  return HistoryItem(std::move(item));
}

bool is_earlier_capture_of(const HistoryItem& item, std::string_view text) {
  const auto name = item.transformation_name();
  if (!name || *name != kCaptureTransformationName || item.original() == nullptr) return false;
  const auto& stored = item.original()->text;
  if (!stored.holds_value()) return false;
  const auto whole = stored.value.text();
  return whole && *whole == text;
}

}  // namespace

std::expected<void, HistoryStoreError> write_history_document(HistoryStore& store,
                                                              std::vector<HistoryItem> new_document) {
  auto current = read_file_bounded(store.path, kHistoryDocumentMaxBytes + 1);
  if (current) {
    if (!store.persisted_bytes || *current != *store.persisted_bytes) return error_of(HistoryStoreErrorKind::ExternalChange);
  } else if (current.error() == ReadFileError::Io) {
    auto error = HistoryStoreError::of(HistoryStoreErrorKind::Io);
    error.code = std::make_error_code(std::errc::io_error);
    return std::unexpected(std::move(error));
  } else if (current.error() == ReadFileError::TooLarge || store.persisted_bytes) {
    return error_of(HistoryStoreErrorKind::ExternalChange);
  }

  std::string bytes;
  try {
    bytes = write_json_pretty_array(new_document.size(), 0,
                                    [&new_document](size_t index) { return new_document[index].written(); });
  } catch (const nlohmann::json::exception& failure) {
    auto error = HistoryStoreError::of(HistoryStoreErrorKind::Serialize);
    error.message = failure.what();
    return std::unexpected(std::move(error));
  }
  RARARODAR_TRY(read_history_entries(bytes));
  if (auto written = write_file_atomically(store.path, bytes, store.path.parent_path()); !written) {
    auto error = HistoryStoreError::of(is_replace_failure(written.error()) ? HistoryStoreErrorKind::WriteRejected
                                                                          : HistoryStoreErrorKind::Io);
    error.code = written.error().code;
    error.message = written.error().message;
    return std::unexpected(std::move(error));
  }
  store.document = std::move(new_document);
  store.persisted_bytes = std::move(bytes);
  return {};
}

std::expected<bool, HistoryStoreError> append_history_item(HistoryStore& store, std::string_view text,
                                                           std::string_view id, std::string_view timestamp,
                                                           uint64_t max_items) {
  if (!is_acceptable_capture_text(text)) return error_of(HistoryStoreErrorKind::InvalidText);
  if (!is_guid_text(id) || !is_valid_item_timestamp(timestamp)) return error_of(HistoryStoreErrorKind::InvalidIdentity);
  auto document = store.document;
  bool refreshed = false;
  for (size_t index = 0; index < document.size(); ++index) {
    if (!is_earlier_capture_of(document[index], text)) continue;
    auto item = std::move(document[index]);
    document.erase(document.begin() + static_cast<std::ptrdiff_t>(index));
    item.set_timestamp(std::string(timestamp));
    document.insert(document.begin(), std::move(item));
    refreshed = true;
    break;
  }
  if (!refreshed) document.insert(document.begin(), plain_capture_item(text, id, timestamp));
  trim_history_items(document, max_items, store.persisted_bytes ? store.persisted_bytes->size() : 0,
                     refreshed ? std::vector<std::string>{} : std::vector<std::string>{std::string(id)});
  if (!refreshed && (document.empty() || !document.front().id() || *document.front().id() != id)) {
    return error_of(HistoryStoreErrorKind::ItemNotKept);
  }
  RARARODAR_TRY(write_history_document(store, std::move(document)));
  return refreshed;
}

std::expected<HistoryToggleResult, HistoryStoreError> toggle_history_pin(HistoryStore& store, std::string_view id) {
  if (!is_guid_text(id)) return error_of(HistoryStoreErrorKind::InvalidIdentity);
  auto document = store.document;
  for (auto& item : document) {
    if (!item_id_matches(item, id)) continue;
    item.set_pinned(item.has_pin_flag() ? !item.is_pinned() : true);
    RARARODAR_TRY(write_history_document(store, std::move(document)));
    return HistoryToggleResult::Toggled;
  }
  return HistoryToggleResult::NotFound;
}

std::expected<HistoryDeleteResult, HistoryStoreError> delete_history_item(HistoryStore& store, std::string_view id) {
  if (!is_guid_text(id)) return error_of(HistoryStoreErrorKind::InvalidIdentity);
  auto kept = remove_items_by_id(store.document, id);
  if (kept.size() == store.document.size()) return HistoryDeleteResult::NotFound;
  RARARODAR_TRY(write_history_document(store, std::move(kept)));
  return HistoryDeleteResult::Deleted;
}

std::expected<uint64_t, HistoryStoreError> clear_unpinned_history(HistoryStore& store) {
  auto pinned = pinned_items(store.document);
  const uint64_t removed = store.document.size() - pinned.size();
  if (removed == 0) return uint64_t{0};
  RARARODAR_TRY(write_history_document(store, std::move(pinned)));
  return removed;
}

std::expected<std::vector<HistoryEntry>, HistoryStoreError> list_history_entries(const HistoryStore& store) {
  return read_history_items_strict(store.document);
}

}  // namespace rararodar
