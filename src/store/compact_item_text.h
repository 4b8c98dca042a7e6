#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The history holds every item in memory while the program runs, and a long text is read whole only when its
// item is pasted, shown or written out. So in the store's memory the long texts of an item's records
// ("TextData", "HtmlData") are held compact (StoredText in history_item.h): deflated, or as they are when they would
// not shrink by a quarter. The readers of an item's JSON value see such a text as a JSON binary value of its own
// subtype, which no JSON text can hold; the files always hold the strings.
inline constexpr size_t kCompactTextFromBytes = 2048;

// The compact form of a long text, as bytes; none when the text is too short to be held compact.
std::optional<std::string> compact_text_bytes(std::string_view text);
// The field value of compact bytes, and back; none when the value holds no compact text.
nlohmann::json compact_text_value(std::string_view bytes);
std::optional<std::string> compact_bytes_of(const nlohmann::json& value);
// The whole text of compact bytes; none when they are damaged.
std::optional<std::string> inflated_compact_text(std::string_view bytes);

// A record's text field: a JSON string, or a text held compact.
bool is_stored_text(const nlohmann::json& value);
// The whole text of a stored text field; none when the value is neither.
std::optional<std::string> stored_text(const nlohmann::json& value);
struct StoredTextPrefix {
  std::string text;
  bool whole = false;  // `text` is the whole text
};
// The text's first `bytes` at most, cut after a whole UTF-8 character, without inflating the rest; none when the
// value is neither.
std::optional<StoredTextPrefix> stored_text_prefix(const nlohmann::json& value, size_t bytes);

}  // namespace rararodar
