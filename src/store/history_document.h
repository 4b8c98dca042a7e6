#pragma once

#include "store/history_item.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace rararodar {

inline constexpr size_t kHistoryDocumentMaxBytes = 67'108'864;
inline constexpr size_t kHistoryMaxItems = 10'000;
inline constexpr size_t kHistoryDescriptionLimit = 80;
// The most of an item's rendering the history tooltip shows, in UTF-16 units; a longer detail text is cut
// there and ends in "…", as the tooltip cuts it.
inline constexpr size_t kHistoryDetailTextLimit = 4000;
inline constexpr std::string_view kCaptureTransformationName = "クリップボード取得";

// The summary of one valid history item that the history list shows. Its five strings sit in one block that the
// entry's copies share: held apart, they cost five string headers and three allocations an entry, more than their
// bytes, in a list the program keeps beside the items all the time.
struct HistoryEntry {
  std::string_view id() const { return text(Id); }
  std::string_view transformation_name() const { return text(TransformationName); }
  std::string_view description() const { return text(Description); }
  std::string_view timestamp() const { return text(Timestamp); }
  std::string_view kind_label() const { return text(KindLabel); }
  void set_id(std::string_view value) { set(Id, value); }
  void set_transformation_name(std::string_view value) { set(TransformationName, value); }
  void set_description(std::string_view value) { set(Description, value); }
  void set_timestamp(std::string_view value) { set(Timestamp, value); }
  void set_kind_label(std::string_view value) { set(KindLabel, value); }
  void set_texts(std::string_view id, std::string_view transformation_name, std::string_view description,
                 std::string_view timestamp, std::string_view kind_label);

  // The item's whole text; none when it has none, and in the full store's list (read it from the store). Shared
  // by the entry's copies, and a word where a text of its own would take five.
  std::shared_ptr<const std::string> original_text;
  // The content digest of the item it shows (HistoryItem::content_digest); 0 for an entry read from a document.
  uint64_t item_digest = 0;
  bool has_text = false;
  bool has_html = false;
  bool has_image = false;
  bool has_file_paths = false;
  bool is_pinned = false;
  bool original_restorable = false;
  bool result_restorable = false;

 private:
  enum Text : uint8_t { Id, TransformationName, Description, Timestamp, KindLabel, TextCount };
  std::string_view text(Text key) const;
  void set(Text key, std::string_view value);
  void assign(const std::array<std::string_view, TextCount>& texts);

  std::shared_ptr<const char[]> texts_;         // never changed once made: a change makes a new block
  std::array<uint32_t, TextCount> ends_{};  // text k runs from ends_[k - 1] (0 for the first) to ends_[k]
};

enum class HistoryStoreErrorKind {
  TooLarge,
  Json,
  NotArray,
  TooManyItems,
  InvalidItem,
  Io,
  InvalidText,
  InvalidIdentity,
  Serialize,
  WriteRejected,
  ExternalChange,
  // The new item would be trimmed away as soon as it was inserted (pinned items fill the history).
  ItemNotKept,
};

struct HistoryStoreError {
  HistoryStoreErrorKind kind;
  uint64_t index = 0;       // InvalidItem
  std::string message;      // Json, Serialize, Io, WriteRejected
  std::error_code code;     // Io, WriteRejected

  static HistoryStoreError of(HistoryStoreErrorKind kind) { return {kind, 0, {}, {}}; }
  static HistoryStoreError invalid_item(uint64_t index) { return {HistoryStoreErrorKind::InvalidItem, index, {}, {}}; }
};

// The document parsed under the stored-document rules (no byte-order mark, at most 127 nested containers,
// only white space after the value, a repeated key keeps its last value), after the size check.
[[nodiscard]] std::expected<nlohmann::json, HistoryStoreError> parse_history_json(std::string_view bytes);

[[nodiscard]] std::expected<std::string, HistoryStoreError> read_limited_text_field(const nlohmann::json& object, const char* key,
                                                                      size_t max_characters, uint64_t index);

[[nodiscard]] std::expected<HistoryEntry, HistoryStoreError> read_history_item(uint64_t index, const nlohmann::json& value);

// Every element in order, or the error of the first bad one; imposes no count of its own.
[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_history_elements(
    std::span<const nlohmann::json> elements, uint64_t first_index);

// Strict reading of items already parsed: at most 10,000, every item valid, no Id repeated in any ASCII
// letter case.
[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_history_items_strict(
    std::span<const nlohmann::json> items);

// The same rules over the store's items, the entries with their texts and digests.
[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_history_items_strict(
    std::span<const HistoryItem> items);

// The same rules over the store's items; the entries leave each item's whole text in the item (`original_text` is
// none), for a list that holds the items beside it, and carry each item's digest.
[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryStoreError> list_history_items_strict(
    std::span<const HistoryItem> items);

// The same rules without building the entries' copies of the items' texts.
[[nodiscard]] std::expected<void, HistoryStoreError> check_history_items_strict(std::span<const HistoryItem> items);

// Strict: the whole document, or the first fault (including an Id repeated in any ASCII letter case).
[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_history_entries(std::string_view bytes);

struct LenientHistoryDocument {
  std::vector<HistoryEntry> entries;  // without the items' texts (`original_text`)
  std::vector<HistoryItem> items;     // the accepted items, same order and length as `entries`
  size_t element_count = 0;           // elements in the document, accepted or not
};

// Skips bad and repeated items; refuses a non-empty document only when no item is accepted.
[[nodiscard]] std::expected<LenientHistoryDocument, HistoryStoreError> read_history_document_lenient(std::string_view bytes);

// The detail text the history tooltip shows for the item with this id (ASCII letters in any case): at most
// kHistoryDetailTextLimit UTF-16 units, then "…". None when no item has the id. Made when it is asked for, so that
// no list holds a copy of every item's.
std::optional<std::string> history_item_detail_text(std::span<const HistoryItem> items, std::string_view id);

// Item list helpers.
inline bool is_pinned_item(const HistoryItem& item) { return item.is_pinned(); }
// True when the item's `Id` is a string equal to `id` ignoring ASCII letter case.
bool item_id_matches(const HistoryItem& item, std::string_view id);
std::vector<HistoryItem> remove_items_by_id(const std::vector<HistoryItem>& items, std::string_view id);
std::vector<HistoryItem> pinned_items(const std::vector<HistoryItem>& items);
std::vector<HistoryItem> unpinned_items(const std::vector<HistoryItem>& items);

}  // namespace rararodar
