/*
 * Turns the bytes of a history document into checked entries, and finds or filters items already
 * read. Bytes are parsed, checked to be an array within the item limit, and each element then goes
 * through read_item, on several threads for long lists. The strict readers give all entries or the
 * first fault and refuse a repeated id, while the lenient one drops bad elements and keeps its
 * entries and items in step. Whether an entry copies the item's whole text is chosen by ItemTexts.
 */
#include "store/history_document.h"

#include "common/ascii.h"
#include "common/json.h"
#include "common/try.h"
#include "common/utf.h"
#include "store/clipboard_content_description.h"
#include "store/compact_item_text.h"
#include "store/history_json_parser.h"
#include "store/item_text_checks.h"
#include "store/list_element_reader.h"
#include "store/stored_record_summary.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

namespace rararodar {

// All texts lie end to end in one block, and ends_ holds where each one stops. Lengths 2, 0 and 3
// give ends 2, 2 and 5, so the third text spans 2 to 5. No block means that every text is empty.
// The view is good only while some entry still holds the block.
std::string_view HistoryEntry::text(Text key) const {
  if (!texts_) return {};
  const uint32_t begin = key == 0 ? 0 : ends_[key - 1];
  return {texts_.get() + begin, ends_[key] - begin};
}

// Changing one text rebuilds the whole block, since the offsets of those after it may shift. The
// other texts are passed as views into the old block, which assign releases only after copying.
void HistoryEntry::set(Text key, std::string_view value) {
  std::array<std::string_view, TextCount> texts;
  for (uint8_t k = 0; k < TextCount; ++k) texts[k] = k == key ? value : text(static_cast<Text>(k));
  assign(texts);
}

void HistoryEntry::set_texts(std::string_view id, std::string_view transformation_name, std::string_view description,
                             std::string_view timestamp, std::string_view kind_label) {
  assign({id, transformation_name, description, timestamp, kind_label});
}

void HistoryEntry::assign(const std::array<std::string_view, TextCount>& texts) {
  size_t total = 0;
  for (const auto& part : texts) total += part.size();
  // With nothing to store the block stays null, which text() checks for before it uses the
  // offsets.
  std::shared_ptr<char[]> block = total == 0 ? nullptr : std::make_shared_for_overwrite<char[]>(total);
  uint32_t end = 0;
  for (uint8_t k = 0; k < TextCount; ++k) {
    std::ranges::copy(texts[k], block.get() + end);
    // Offsets are 32 bits wide, so the texts of one entry must total less than 4 GiB.
    end += static_cast<uint32_t>(texts[k].size());
    ends_[k] = end;
  }
  // Must come last: set() passes views into the block that this assignment lets go.
  texts_ = std::move(block);
}

namespace {

constexpr size_t kIdMaxCharacters = 36;
constexpr size_t kTimestampMaxCharacters = 64;
constexpr size_t kTransformationNameMaxCharacters = 128;

// The library's find gives end() for a value that is not an object, so such a value also yields
// null. read_item relies on that when it looks for HtmlData and ImageFilePath. The pointer lives
// as long as the object does.
const nlohmann::json* find_member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Accepts whole numbers from 0 to 15, whether the library holds them as signed or unsigned: 15
// passes, while 16, -1 and 3.0 do not.
bool is_kind_mask_integer(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= 15;
  if (value.is_number_integer()) {
    auto number = value.get<int64_t>();
    return number >= 0 && number <= 15;
  }
  return false;
}

// The detail text as the tooltip shows it: a text longer than the limit keeps the whole characters that fit
// and gets "…"; a list holds only that much of every item.
std::string capped_detail_text(std::string text) {
  // Counts UTF-16 units, not bytes: a character from U+10000 up takes two, any other one. A byte
  // that does not decode counts as one unit and is stepped over alone.
  size_t units = 0;
  for (size_t offset = 0; offset < text.size();) {
    // ASCII, most of a text, is one unit of one byte and needs no decoding (every list reads each item's).
    size_t length = 1;
    size_t width = 1;
    if (static_cast<unsigned char>(text[offset]) >= 0x80) {
      if (auto decoded = decode_utf8_at(text, offset)) {
        length = decoded->length;
        width = decoded->code_point >= 0x10000 ? 2 : 1;
      }
    }
    // Tested before the character is counted, so a text of exactly the limit stays whole and a
    // pair is never split: with one unit left, a two-unit character is cut off entirely. The "…"
    // comes on top of the limit.
    if (units + width > kHistoryDetailTextLimit) {
      text.resize(offset);
      text += "\u2026";
      // resize keeps the capacity, so without this a short cut would go on holding the memory of
      // the long text.
      text.shrink_to_fit();
      return text;
    }
    units += width;
    offset += length;
  }
  return text;
}

// The returned pointer leads into `root`, which the caller must keep alive and unchanged while it
// uses the array.
[[nodiscard]] std::expected<const nlohmann::json::array_t*, HistoryStoreError> parse_history_array(std::string_view bytes,
                                                                                       nlohmann::json& root) {
  auto parsed = RARARODAR_TRY(parse_history_json(bytes));
  root = std::move(parsed);
  if (!root.is_array()) return std::unexpected(HistoryStoreError::of(HistoryStoreErrorKind::NotArray));
  const auto& array = root.get_ref<const nlohmann::json::array_t&>();
  if (array.size() > kHistoryMaxItems) return std::unexpected(HistoryStoreError::of(HistoryStoreErrorKind::TooManyItems));
  return &array;
}

// Kept: the entry copies the item's whole text. Left: the whole text stays in the item.
enum class ItemTexts : uint8_t { Kept, Left };

// Declared ahead because the overload and the templates below call it before its definition.
[[nodiscard]] std::expected<HistoryEntry, HistoryStoreError> read_item(uint64_t index, const nlohmann::json& value, ItemTexts texts);

[[nodiscard]] std::expected<HistoryEntry, HistoryStoreError> read_item(uint64_t index, const HistoryItem& item,
                                                                       ItemTexts texts) {
  auto entry = read_item(index, item.json(), texts);
  // Only this overload fills item_digest, as the digest comes from the HistoryItem and not from
  // its JSON. shows_item later compares it to spare an unchanged item a new read.
  if (entry) entry->item_digest = item.content_digest();
  return entry;
}

// Each element read on its own (the reader is pure), on a few threads for long lists.
template <typename Element>
std::vector<std::expected<HistoryEntry, HistoryStoreError>> read_each_item(std::span<const Element> elements,
                                                                           ItemTexts texts = ItemTexts::Kept) {
  // The placeholder errors give each slot a value to start from, so threads can write results by
  // index without growing the vector.
  std::vector<std::expected<HistoryEntry, HistoryStoreError>> results(
      elements.size(), std::unexpected(HistoryStoreError::invalid_item(0)));
  const size_t threads = elements.size() < 1000 ? 1 : std::min<size_t>(6, std::thread::hardware_concurrency());
  auto read_share = [&](size_t share) {
    // Shares interleave: with 3 threads, share 1 reads elements 1, 4, 7 and so on. No two threads
    // touch the same slot, so no lock is needed.
    for (size_t index = share; index < elements.size(); index += threads) {
      results[index] = read_item(index, elements[index], texts);
    }
  };
  {
    std::vector<std::jthread> workers;
    for (size_t share = 1; share < threads; ++share) workers.emplace_back(read_share, share);
    // The calling thread does share 0 itself, which is the whole list when there is one thread.
    read_share(0);
  }  // joined here, before the results leave
  return results;
}

// The strict rules over items already parsed: the entries, or the first fault.
template <typename Element>
[[nodiscard]] std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_items_strictly(
    std::span<const Element> items, ItemTexts texts) {
  if (items.size() > kHistoryMaxItems) return std::unexpected(HistoryStoreError::of(HistoryStoreErrorKind::TooManyItems));
  auto results = read_each_item<Element>(items, texts);
  std::vector<HistoryEntry> entries;
  entries.reserve(results.size());
  // Taken in list order, so the fault reported is the one at the lowest index, whichever thread
  // finished first.
  for (auto& result : results) entries.push_back(RARARODAR_TRY(std::move(result)));
  std::unordered_set<std::string> seen;
  seen.reserve(entries.size());
  for (size_t index = 0; index < entries.size(); ++index) {
    // Ids that differ only in ASCII case are the same id, and the error names the later one. This
    // runs after every item was read, so an unreadable item is reported ahead of a duplicate
    // before it.
    if (!seen.insert(ascii_lowercase(entries[index].id())).second) {
      return std::unexpected(HistoryStoreError::invalid_item(index));
    }
  }
  return entries;
}

}  // namespace

std::expected<nlohmann::json, HistoryStoreError> parse_history_json(std::string_view bytes) {
  // Checked before any parsing, so an oversized document costs no more than this comparison.
  if (bytes.size() > kHistoryDocumentMaxBytes) {
    return std::unexpected(HistoryStoreError::of(HistoryStoreErrorKind::TooLarge));
  }
  // Large documents are parsed element by element on a few threads; anything that reader does not take
  // goes to the serial reader, so errors and their messages are the same either way.
  constexpr size_t kParallelThresholdBytes = 1 << 20;
  const size_t threads = std::min<size_t>(6, std::thread::hardware_concurrency());
  if (bytes.size() >= kParallelThresholdBytes && threads >= 2) {
    // An empty result here is no error yet; the serial reader below decides what the bytes are.
    if (auto parsed = parse_history_array_in_parallel(bytes, threads, kHistoryMaxItems)) return std::move(*parsed);
  }
  auto parsed = parse_history_json_serially(bytes);
  if (!parsed) {
    auto error = HistoryStoreError::of(HistoryStoreErrorKind::Json);
    error.message = parsed.error().kind == JsonReadErrorKind::ByteOrderMark ? std::string("UTF-8 BOM is not allowed")
                                                                             : parsed.error().message;
    return std::unexpected(std::move(error));
  }
  return std::move(*parsed);
}

// A value that is no object, a missing key, a value that is no string and a text that fails the
// check all end in the same error, which carries only the item's index.
std::expected<std::string, HistoryStoreError> read_limited_text_field(const nlohmann::json& object, const char* key,
                                                                      size_t max_characters, uint64_t index) {
  const auto* value = object.is_object() ? find_member(object, key) : nullptr;
  if (value == nullptr || !value->is_string()) return std::unexpected(HistoryStoreError::invalid_item(index));
  const auto& text = value->get_ref<const std::string&>();
  if (!is_limited_plain_text(text, max_characters)) return std::unexpected(HistoryStoreError::invalid_item(index));
  return text;
}

std::expected<HistoryEntry, HistoryStoreError> read_history_item(uint64_t index, const nlohmann::json& value) {
  return read_item(index, value, ItemTexts::Kept);
}

namespace {

// The item is checked as fully whatever `texts` copies into the entry.
[[nodiscard]] std::expected<HistoryEntry, HistoryStoreError> read_item(uint64_t index, const nlohmann::json& value, ItemTexts texts) {
  // Every fault in an item gives the same error with its index, so the order of the checks below
  // does not show in the result.
  auto invalid = [index] { return std::unexpected(HistoryStoreError::invalid_item(index)); };
  if (!value.is_object()) return invalid();
  HistoryEntry entry;

  auto id = read_limited_text_field(value, "Id", kIdMaxCharacters, index);
  if (!id || !is_guid_text(*id)) return invalid();

  auto timestamp = read_limited_text_field(value, "Timestamp", kTimestampMaxCharacters, index);
  if (!timestamp || !is_valid_item_timestamp(*timestamp)) return invalid();

  auto name = read_limited_text_field(value, "TransformationName", kTransformationNameMaxCharacters, index);
  if (!name) return invalid();

  const auto* original = find_member(value, "OriginalClipboardData");
  if (original == nullptr) return invalid();
  auto description = describe_clipboard_content(*original, kHistoryDescriptionLimit);
  if (!description) return invalid();

  // The two type fields differ: either may be absent, but only ResultDataType may also be null.
  if (const auto* type = find_member(value, "OriginalDataType"); type != nullptr && !is_kind_mask_integer(*type)) {
    return invalid();
  }
  if (const auto* type = find_member(value, "ResultDataType");
      type != nullptr && !type->is_null() && !is_kind_mask_integer(*type)) {
    return invalid();
  }
  const auto* result = find_member(value, "ResultClipboardData");
  // The description is made only to learn whether the result content can be described; its text is
  // thrown away.
  if (result != nullptr && !result->is_null() && !describe_clipboard_content(*result, kHistoryDescriptionLimit)) {
    return invalid();
  }

  const auto* text = original->is_object() ? find_member(*original, "TextData") : nullptr;
  // TextData in a form that is_stored_text does not accept is no fault here: the entry just has no
  // text.
  if (text != nullptr && is_stored_text(*text)) {
    entry.has_text = true;
    if (texts == ItemTexts::Kept) {
      auto whole = stored_text(*text);
      if (!whole) return invalid();
      entry.original_text = std::make_shared<const std::string>(std::move(*whole));
    }
  }
  entry.original_restorable = has_restorable_content(*original);
  entry.result_restorable = result != nullptr && has_restorable_content(*result);

  if (const auto* pinned = find_member(value, "IsPinned")) {
    if (!pinned->is_boolean()) return invalid();
    entry.is_pinned = pinned->get<bool>();
  }

  // All five arguments are texts, so the compiler would not notice two in the wrong order.
  entry.set_texts(*id, *name, *description, *timestamp, clipboard_kind_label(*original));
  const auto* html = find_member(*original, "HtmlData");
  entry.has_html = html != nullptr && is_stored_text(*html);
  const auto* image_path = find_member(*original, "ImageFilePath");
  entry.has_image = (image_path != nullptr && image_path->is_string()) || has_image_unknown_format(*original);
  entry.has_file_paths = has_stored_file_paths(*original);
  return entry;
}

}  // namespace

std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_history_elements(
    std::span<const nlohmann::json> elements, uint64_t first_index) {
  return read_list_elements<HistoryEntry, HistoryStoreError>(elements, first_index, read_history_item);
}

std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_history_items_strict(
    std::span<const nlohmann::json> items) {
  return read_items_strictly(items, ItemTexts::Kept);
}

std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_history_items_strict(
    std::span<const HistoryItem> items) {
  return read_items_strictly(items, ItemTexts::Kept);
}

// Runs the same reader as read_history_items_strict, but original_text stays unset even where
// has_text is true, which spares a second copy of each long text.
std::expected<std::vector<HistoryEntry>, HistoryStoreError> list_history_items_strict(
    std::span<const HistoryItem> items) {
  return read_items_strictly(items, ItemTexts::Left);
}

std::expected<void, HistoryStoreError> check_history_items_strict(std::span<const HistoryItem> items) {
  // The entries are dropped at once, so the whole texts are not copied for them.
  RARARODAR_TRY(read_items_strictly(items, ItemTexts::Left));
  return {};
}

std::expected<std::vector<HistoryEntry>, HistoryStoreError> read_history_entries(std::string_view bytes) {
  // Owns the parsed tree that `array` points into, so it must outlive the read below.
  nlohmann::json root;
  auto array = RARARODAR_TRY(parse_history_array(bytes, root));
  return read_history_items_strict(*array);
}

std::expected<LenientHistoryDocument, HistoryStoreError> read_history_document_lenient(std::string_view bytes) {
  nlohmann::json root;
  RARARODAR_TRY(parse_history_array(bytes, root));
  // Taken as mutable so that the good elements can be moved into the items instead of copied.
  auto& elements = root.get_ref<nlohmann::json::array_t&>();
  LenientHistoryDocument document;
  // Counts the dropped elements too: 5 here with 3 entries means that 2 were left out.
  document.element_count = elements.size();
  document.entries.reserve(elements.size());
  document.items.reserve(elements.size());
  std::optional<HistoryStoreError> first_failure;
  auto results = read_each_item<nlohmann::json>(elements, ItemTexts::Left);
  {
    // Gone before the items are made: its nodes would otherwise leave a hole beside each item, pages that the
    // heap cannot give back while the items live.
    std::unordered_set<std::string> seen;
    seen.reserve(elements.size());
    for (size_t index = 0; index < elements.size(); ++index) {
      auto& entry = results[index];
      // The first element with an id keeps it and later ones become faults. An element that
      // already failed claims no id, so a good one after it with the same id still gets in.
      if (entry && !seen.insert(ascii_lowercase(entry->id())).second) {
        entry = std::unexpected(HistoryStoreError::invalid_item(index));
      }
    }
  }
  for (size_t index = 0; index < elements.size(); ++index) {
    auto& entry = results[index];
    if (!entry) {
      if (!first_failure) first_failure = entry.error();
      continue;
    }
    // Entry and item are added together, after the skip above, so entries[i] describes items[i].
    document.entries.push_back(std::move(*entry));
    document.items.emplace_back(std::move(elements[index]));
  }
  // With elements but no entries at least one failure was recorded, so first_failure holds a
  // value. An empty array is no error and gives an empty document.
  if (!elements.empty() && document.entries.empty()) return std::unexpected(std::move(*first_failure));
  return document;
}

// No value means that no item has the id; an empty text is also given for an item found without
// OriginalClipboardData. Only the first match is looked at.
std::optional<std::string> history_item_detail_text(std::span<const HistoryItem> items, std::string_view id) {
  for (const auto& held : items) {
    if (!item_id_matches(held, id)) continue;
    // Kept in a local because `original` points into it until the text is rendered.
    const nlohmann::json item = held.json();
    const auto* original = find_member(item, "OriginalClipboardData");
    if (original == nullptr) return std::string();
    return capped_detail_text(render_clipboard_detail_text(*original));
  }
  return std::nullopt;
}

// An item without an id matches nothing, not even an empty `id`, so remove_items_by_id keeps such
// items.
bool item_id_matches(const HistoryItem& item, std::string_view id) {
  const auto held = item.id();
  return held && equals_ignoring_ascii_case(*held, id);
}

// Builds a new list in the same order and leaves `items` as it was; an id that no item has gives a
// full copy.
std::vector<HistoryItem> remove_items_by_id(const std::vector<HistoryItem>& items, std::string_view id) {
  std::vector<HistoryItem> kept;
  kept.reserve(items.size());
  for (const auto& item : items) {
    if (!item_id_matches(item, id)) kept.push_back(item);
  }
  return kept;
}

std::vector<HistoryItem> pinned_items(const std::vector<HistoryItem>& items) {
  std::vector<HistoryItem> pinned;
  for (const auto& item : items) {
    if (is_pinned_item(item)) pinned.push_back(item);
  }
  return pinned;
}

// The complement of pinned_items: both use the same test and keep the order, so each item lands in
// exactly one of the two lists.
std::vector<HistoryItem> unpinned_items(const std::vector<HistoryItem>& items) {
  std::vector<HistoryItem> unpinned;
  for (const auto& item : items) {
    if (!is_pinned_item(item)) unpinned.push_back(item);
  }
  return unpinned;
}

}  // namespace rararodar
