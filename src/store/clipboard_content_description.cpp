/*
 * Checks a clipboard record held as JSON and reduces it to one line, either a preview of its text
 * or HTML or a fixed label for images, files and unknown formats. describe_clipboard_content first
 * checks the shape of the members it depends on, then tries the kinds in a fixed order and returns
 * at the first match. Texts go through stored_text_preview, which inflates as little as the limit
 * allows and leaves the clean-up to one_line_preview. The functions share no state, and the
 * pointers they pass around point into the caller's record.
 */
#include "store/clipboard_content_description.h"

#include "clipboard/clipboard_data.h"
#include "common/ascii.h"
#include "common/text_trim.h"
#include "common/utf.h"
#include "store/compact_item_text.h"

#include <array>

namespace rararodar {
namespace {

constexpr std::string_view kTextLabel = "[Text clipboard item]";
constexpr std::string_view kHtmlLabel = "[HTML clipboard item]";
constexpr std::string_view kImageLabel = "[Image clipboard item]";
constexpr std::string_view kFileLabel = "[File clipboard item]";
constexpr std::string_view kUnknownLabel = "[Unknown clipboard item]";
constexpr size_t kMaxFilePaths = 1024;
constexpr size_t kMaxPathUtf16Units = 1'048'575;

// Tells a missing key (null pointer) from a key whose value is JSON null (pointer to that value).
// The pointer stays good while the record is neither changed nor destroyed.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool is_null_or_missing(const nlohmann::json* value) { return value == nullptr || value->is_null(); }

// Accepts whole numbers from 0 to 15, the values four flag bits can take. 16, -1 and a
// floating-point 3.0 fail, and so does JSON null.
bool is_kind_mask(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= 15;
  if (value.is_number_integer()) {
    auto number = value.get<int64_t>();
    return number >= 0 && number <= 15;
  }
  return false;
}

bool is_null_or_string(const nlohmann::json* value) { return is_null_or_missing(value) || value->is_string(); }
bool is_null_or_text(const nlohmann::json* value) { return is_null_or_missing(value) || is_stored_text(*value); }

// Counts the bytes that do not continue a UTF-8 character (10xxxxxx), because preview limits are
// in characters: "aé" is 3 bytes but 2 characters.
size_t code_point_count(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// A long text held compact is inflated only as far as its preview reaches, which is seldom past its first lines.
std::optional<std::string> stored_text_preview(const nlohmann::json& value, size_t limit) {
  if (value.is_string()) return one_line_preview(value.get_ref<const std::string&>(), limit);
  constexpr size_t kPreviewBytes = 512;
  auto prefix = stored_text_prefix(value, kPreviewBytes);
  if (!prefix) return std::nullopt;
  auto preview = one_line_preview(prefix->text, limit);
  // A preview that already reached the limit cannot change with more text. A shorter one may: 512
  // bytes of blanks give no preview although words may follow, so the whole text is then inflated.
  if (prefix->whole || (preview && code_point_count(*preview) >= limit)) return preview;
  auto whole = stored_text(value);
  return whole ? one_line_preview(*whole, limit) : std::nullopt;
}

bool is_valid_path_text(const nlohmann::json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  // The UTF-8 check comes before the length is measured, as the limit is in UTF-16 units and those
  // can be counted only for well-formed text.
  if (text.empty() || !is_valid_utf8(text)) return false;
  return utf16_length_of_utf8(text) <= kMaxPathUtf16Units && !contains_control_character(text);
}

bool has_image_format(const nlohmann::json* unknown_formats) {
  if (unknown_formats == nullptr || !unknown_formats->is_array()) return false;
  for (const auto& element : *unknown_formats) {
    if (is_image_unknown_format_element(element, true)) return true;
  }
  return false;
}

}  // namespace

bool is_image_unknown_format_element(const nlohmann::json& element, bool require_bytes) {
  if (!element.is_object()) return false;
  if (require_bytes) {
    const auto* bytes = member(element, "bytes");
    if (is_null_or_missing(bytes)) return false;
  }
  // Id and name are alternatives: an id that is missing, negative or of another format does not
  // end the test but leaves the decision to the name. The sign is tested first because a negative
  // id read as uint64_t would turn into a huge number.
  if (const auto* id = member(element, "format_id"); id != nullptr && id->is_number_integer()) {
    bool non_negative = id->is_number_unsigned() || id->get<int64_t>() >= 0;
    if (non_negative && is_image_format_id(id->get<uint64_t>())) return true;
  }
  const auto* name = member(element, "name");
  if (name == nullptr || !name->is_string()) return false;
  return is_image_format_name(name->get_ref<const std::string&>());
}

std::optional<std::string> one_line_preview(std::string_view text, size_t limit) {
  std::string preview;
  size_t characters = 0;
  bool in_whitespace = false;
  // Each pass consumes at least one byte. A byte that does not decode counts as one U+FFFD and
  // decoding resumes at the next byte, so damaged text still gives a preview.
  for (size_t offset = 0; offset < text.size();) {
    if (characters >= limit) break;
    char32_t code_point = U'\uFFFD';
    size_t length = 1;
    if (auto decoded = decode_utf8_at(text, offset)) {
      code_point = decoded->code_point;
      length = decoded->length;
    }
    offset += length;
    // White space is only remembered here and written once a visible character follows, which
    // drops it at both ends. The test precedes the control character test so that a line break
    // becomes a space and not U+FFFD. With limit 2, "a b" gives all three characters: the space
    // brings the count to 2 and the pending "b" is still added.
    if (is_unicode_whitespace(code_point)) {
      if (characters > 0) in_whitespace = true;
      continue;
    }
    if (in_whitespace && characters < limit) {
      preview.push_back(' ');
      ++characters;
    }
    append_utf8(preview, is_control_character(code_point) ? U'\uFFFD' : code_point);
    ++characters;
    in_whitespace = false;
  }
  if (preview.empty()) return std::nullopt;
  return preview;
}

bool is_valid_data_type_list(std::string_view text) {
  static constexpr std::array<std::string_view, 5> kNames = {"text", "html", "image", "unknown", "filepaths"};
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    auto part = trim_unicode_whitespace(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    // Empty parts are refused, so "text, HTML" passes while "", "text," and "text,,html" fail.
    // After a trailing comma, start equals the text's size, which substr still accepts.
    if (part.empty()) return false;
    bool known = false;
    for (auto name : kNames) known = known || equals_ignoring_ascii_case(part, name);
    if (!known) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

std::optional<std::string> describe_clipboard_content(const nlohmann::json& record, size_t limit) {
  if (!record.is_object()) return std::nullopt;
  const auto* formats = member(record, "Formats");
  // Formats may be absent but not null, unlike the members checked below.
  if (formats != nullptr && !is_kind_mask(*formats)) return std::nullopt;
  const auto* text = member(record, "TextData");
  const auto* html = member(record, "HtmlData");
  const auto* image_path = member(record, "ImageFilePath");
  // Types are checked for every one of these members before any of them is described, so a good
  // text does not rescue a record whose image path is a number.
  if (!is_null_or_text(text) || !is_null_or_text(html) || !is_null_or_string(image_path)) return std::nullopt;
  const auto* file_paths = member(record, "FilePathsData");
  if (!is_null_or_missing(file_paths)) {
    if (!file_paths->is_array() || file_paths->size() > kMaxFilePaths) return std::nullopt;
    // Here a path has only to be a string. Its content is judged further down, where a bad path
    // costs the file label but does not make the record malformed.
    for (const auto& path : *file_paths) {
      if (!path.is_string()) return std::nullopt;
    }
  }
  const auto* data_type = member(record, "DataType");
  if (!is_null_or_missing(data_type)) {
    bool valid = is_kind_mask(*data_type) ||
                 (data_type->is_string() && is_valid_data_type_list(data_type->get_ref<const std::string&>()));
    if (!valid) return std::nullopt;
  }
  const auto* unknown_formats = member(record, "UnknownFormats");

  // Text wins over HTML, and HTML over the rest. An empty, blank or undecodable text still counts
  // as text and gets the label instead of falling through to the next kind.
  if (text != nullptr && is_stored_text(*text)) {
    auto preview = stored_text_preview(*text, limit);
    return preview ? *preview : std::string(kTextLabel);
  }
  if (html != nullptr && is_stored_text(*html)) {
    auto preview = stored_text_preview(*html, limit);
    return preview ? *preview : std::string(kHtmlLabel);
  }
  if ((image_path != nullptr && is_valid_path_text(*image_path)) || has_image_format(unknown_formats)) {
    return std::string(kImageLabel);
  }
  if (file_paths != nullptr && file_paths->is_array() && !file_paths->empty()) {
    bool all_valid = true;
    for (const auto& path : *file_paths) all_valid = all_valid && is_valid_path_text(path);
    if (all_valid) return std::string(kFileLabel);
  }
  if (unknown_formats != nullptr && unknown_formats->is_array() && !unknown_formats->empty()) {
    return std::string(kUnknownLabel);
  }
  // A well-formed record without content, such as an empty object, also ends here.
  return std::nullopt;
}

}  // namespace rararodar
