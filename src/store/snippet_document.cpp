/*
 * Turns the bytes of a snippet file into checked values and holds the field rules that edits must
 * meet too. parse_snippet_values checks size, JSON syntax and the root array and hands back raw
 * elements; read_snippet_document builds on it, passes the elements to read_snippet_item in order
 * and then refuses repeated ids. One bad element fails the whole document, and the error carries
 * its index. No state is kept between calls. Edits go through validate_snippet_item, and
 * entry_matches_filter searches an item that has already been read.
 */
#include "store/snippet_document.h"

#include "common/ascii.h"
#include "common/json.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"
#include "store/clipboard_content_description.h"
#include "store/item_text_checks.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <set>

namespace rararodar {

namespace {

constexpr size_t kMaxIdCharacters = 36;
constexpr size_t kMaxTitleCharacters = 128;
constexpr size_t kMaxGroupCharacters = 128;
constexpr size_t kMaxTimestampCharacters = 64;
constexpr size_t kMaxMemoCharacters = 2048;
constexpr size_t kDescriptionLimit = 80;
// At most 127 nested arrays and objects, the root counted.
constexpr size_t kMaxNesting = 127;

// The limit counts code points, not bytes: 2048 characters of three bytes each, 6144 bytes in all,
// still pass. Tab, line feed and carriage return are the only control characters let through, so a
// memo may span lines.
bool is_valid_memo(std::string_view memo) {
  if (!is_valid_utf8(memo) || count_code_points(memo) > kMaxMemoCharacters) return false;
  for (size_t offset = 0; offset < memo.size();) {
    auto decoded = decode_utf8_at(memo, offset);
    if (!decoded) return false;
    const char32_t c = decoded->code_point;
    if (is_control_character(c) && c != U'\t' && c != U'\n' && c != U'\r') return false;
    offset += decoded->length;
  }
  return true;
}

// Text that is not valid UTF-8 counts as blank, and the check runs first so that the trim sees
// only valid text.
bool is_blank(std::string_view text) { return !is_valid_utf8(text) || trim_unicode_whitespace(text).empty(); }

// A required string that is not empty and holds at most `max_characters` characters, none of them control
// characters.
const std::string* required_plain_text(const nlohmann::json& object, const char* key, size_t max_characters) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  const auto& text = it->get_ref<const std::string&>();
  if (text.empty() || !is_limited_plain_text(text, max_characters)) return nullptr;
  // The pointer leads into `object`, so it holds only while that JSON value lives unchanged.
  // read_snippet_item copies the text into its item.
  return &text;
}

// Missing or null: the empty text. Otherwise a string that `valid` accepts.
template <typename Check>
bool optional_text(const nlohmann::json& object, const char* key, std::string& out, Check valid) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    out.clear();
    return true;
  }
  if (!it->is_string()) return false;
  // `out` is set before the check, so after a false return it holds the refused text.
  // read_snippet_item then drops the whole item.
  out = it->get<std::string>();
  return valid(out);
}

std::string lower_case(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}


}  // namespace

// Each failure gives the same error, the index alone, so a caller learns which element is bad but
// not which field. Top-level keys that are not looked up here are passed over.
std::expected<SnippetItem, SnippetItemInvalid> read_snippet_item(const nlohmann::json& value, size_t index) {
  const SnippetItemInvalid invalid{index};
  if (!value.is_object()) return std::unexpected(invalid);
  SnippetItem item;

  const std::string* id = required_plain_text(value, "Id", kMaxIdCharacters);
  if (!id || !is_guid_text(*id)) return std::unexpected(invalid);
  item.id = *id;

  if (!optional_text(value, "Title", item.title,
                     [](const std::string& t) { return is_limited_plain_text(t, kMaxTitleCharacters); })) {
    return std::unexpected(invalid);
  }

  const std::string* group = required_plain_text(value, "Group", kMaxGroupCharacters);
  if (!group) return std::unexpected(invalid);
  item.group = *group;

  const std::string* created = required_plain_text(value, "CreatedAt", kMaxTimestampCharacters);
  if (!created) return std::unexpected(invalid);
  const std::string* updated = required_plain_text(value, "UpdatedAt", kMaxTimestampCharacters);
  if (!updated) return std::unexpected(invalid);
  if (!is_valid_item_timestamp(*created) || !is_valid_item_timestamp(*updated)) return std::unexpected(invalid);
  item.created_at = *created;
  item.updated_at = *updated;

  auto content = value.find("Content");
  if (content == value.end()) return std::unexpected(invalid);
  auto description = describe_clipboard_content(*content, kDescriptionLimit);
  if (!description) return std::unexpected(invalid);
  item.description = std::move(*description);

  // Without a TextData string, `text` stays unset and the analysis keeps its default; the item
  // still reads.
  if (content->is_object()) {
    if (auto text = content->find("TextData"); text != content->end() && text->is_string()) {
      item.text = text->get<std::string>();
      item.analysis = analyze_smart_snippet(*item.text);
    }
  }

  if (!optional_text(value, "Memo", item.memo, [](const std::string& m) { return is_valid_memo(m); })) {
    return std::unexpected(invalid);
  }

  auto light = read_snippet_content(*content);
  if (!light) return std::unexpected(invalid);
  item.content = std::move(*light);
  return item;
}

std::expected<std::vector<nlohmann::json>, SnippetReadError> parse_snippet_values(std::string_view bytes) {
  // Checked before parsing, so an oversized file reports TooLarge and not Syntax. The limit itself
  // is allowed: 8,388,608 bytes pass, one more fails.
  if (bytes.size() > kMaxSnippetFileBytes) return std::unexpected(SnippetReadError{SnippetReadFailure::TooLarge, {}});
  JsonReadOptions options;
  options.max_bytes = kMaxSnippetFileBytes;
  options.max_depth = kMaxNesting;
  auto root = read_json(bytes, options);
  if (!root) return std::unexpected(SnippetReadError{SnippetReadFailure::Syntax, describe(root.error())});
  if (!root->is_array()) return std::unexpected(SnippetReadError{SnippetReadFailure::NotAnArray, {}});
  if (root->size() > kMaxSnippets) return std::unexpected(SnippetReadError{SnippetReadFailure::TooManyItems, {}});
  std::vector<nlohmann::json> values;
  values.reserve(root->size());
  // Moving spares a deep copy of each element; `root` is left with hollow values and is not read
  // again.
  for (auto& element : *root) values.push_back(std::move(element));
  return values;
}

std::expected<std::vector<SnippetItem>, SnippetReadError> read_snippet_document(std::string_view bytes) {
  auto values = RARARODAR_TRY(parse_snippet_values(bytes));
  std::vector<SnippetItem> items;
  items.reserve(values.size());
  for (size_t index = 0; index < values.size(); ++index) {
    auto item = read_snippet_item(values[index], index);
    if (!item) return std::unexpected(SnippetReadError{SnippetReadFailure::InvalidItem, {}, index});
    items.push_back(std::move(*item));
  }
  // Ids are compared in lower case, so two that differ only in letter case clash. The error names
  // the later one: if items 0 and 3 share an id, the index is 3. This pass needs all items read,
  // so an invalid item 5 is reported before a repeat at item 1.
  std::set<std::string> ids;
  for (size_t index = 0; index < items.size(); ++index) {
    if (!ids.insert(ascii_lowercase(items[index].id)).second) {
      return std::unexpected(SnippetReadError{SnippetReadFailure::InvalidItem, {}, index});
    }
  }
  return items;
}

std::expected<void, SnippetStoreError> validate_snippet_item(std::string_view title, std::string_view group,
                                                             std::string_view memo) {
  const SnippetStoreError invalid{SnippetStoreErrorCode::FieldInvalid, {}};
  if (!is_limited_plain_text(title, kMaxTitleCharacters)) return std::unexpected(invalid);
  // A blank group is refused here; checked_group in the store swaps it for the default before
  // calling.
  if (is_blank(group) || !is_limited_plain_text(group, kMaxGroupCharacters)) return std::unexpected(invalid);
  if (!is_valid_memo(memo)) return std::unexpected(invalid);
  return {};
}

bool entry_matches_filter(const SnippetItem& item, std::string_view filter) {
  if (!is_valid_utf8(filter)) return false;
  const std::string needle = lower_case(trim_unicode_whitespace(filter));
  // A filter of nothing but whitespace matches every item, while one that is not valid UTF-8
  // matches none.
  if (needle.empty()) return true;
  const std::string_view text = item.text ? std::string_view(*item.text) : std::string_view();
  // Fields are searched one by one, so a match cannot span two of them: "foo bar" does not find
  // title "foo" with group "bar".
  for (std::string_view field : {std::string_view(item.title), std::string_view(item.group),
                                 std::string_view(item.description), text, std::string_view(item.memo)}) {
    if (lower_case(field).find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace rararodar
