/*
 * Converts a history item between its JSON value and typed fields, in both directions. The
 * HistoryItem constructor passes each member to read_known with a reader for its type; whatever a
 * reader refuses goes among the other keys, which json_of lays down first when it builds the JSON
 * again. A digest of the content is made at the end of reading and is not touched by the setters,
 * which change only the two fields it leaves out. Compacting changes how a text is held, not what
 * it says, so json() gives such a text as a binary value while written() inflates it.
 */
#include "store/history_item.h"

#include "store/compact_item_text.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace rararodar {
namespace {

using Json = nlohmann::json;

// Reads a known key's `value` into `field` when it has the field's shape (`read` gives the value, none when it has
// another); false when the value belongs among the other keys. Every text is copied: the parsed document is let go
// whole afterwards, and nothing of it may stay pinned between the pages it held.
template <typename T, typename Read>
bool read_known(const Json& value, KnownField<T>& field, Read read, bool empty_array_counts = false) {
  // Null is taken before the reader runs, so a known key of whatever type can hold null and go
  // back as null instead of being dropped.
  if (value.is_null()) {
    field.slot = KnownSlot::Null;
    return true;
  }
  // Asked for only by the list keys. For a string key, `[]` goes on to the reader, which refuses
  // it, so it ends among the other keys.
  if (empty_array_counts && value.is_array() && value.empty()) {
    field.slot = KnownSlot::EmptyArray;
    return true;
  }
  // On a refusal `field` has not been touched: its slot stays as it was, and the caller's other
  // keys become the one holder of the value.
  auto read_value = read(value);
  if (!read_value) return false;
  field.slot = KnownSlot::Value;
  field.value = std::move(*read_value);
  return true;
}

std::optional<std::string> read_string(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return std::string(value.get_ref<const std::string&>());
}

// A view of the parsed value's string, for a copy made before the value goes.
std::optional<std::string_view> read_string_view(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return std::string_view(value.get_ref<const std::string&>());
}

std::optional<KnownInteger> read_integer(const Json& value) {
  // Unsigned must be asked first, because nlohmann's is_number_integer is also true for unsigned
  // numbers and would lose the distinction.
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    // 9223372036854775807 still fits; 9223372036854775808 does not, and stays among the other keys
    // with its exact value instead of turning negative in the cast.
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return KnownInteger{static_cast<int64_t>(number), true};
  }
  if (value.is_number_integer()) return KnownInteger{value.get<int64_t>(), false};
  return std::nullopt;
}

std::optional<bool> read_boolean(const Json& value) {
  // The numbers 0 and 1 are not booleans here: an IsPinned of 1 is kept among the other keys, and
  // the item does not count as pinned.
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

std::optional<StoredText> read_text(const Json& value) { return StoredText::of(value); }

// Only null or an empty array is held here; a list with elements stays among the other keys.
bool read_empty_list(const Json& value, KnownSlot& slot) {
  // The bool is only a carrier for the slot. The reader refuses everything, so nothing but the
  // null and empty array cases of read_known can succeed.
  KnownField<bool> field;
  if (!read_known(
          value, field, [](const Json&) { return std::optional<bool>(); }, true))
    return false;
  // Set on success only: for `["a"]` the slot stays Absent and the list is kept by keep_other.
  slot = field.slot;
  return true;
}

}  // namespace

// Written by hand because extras_ is a unique_ptr: each copy gets an Extras of its own, so
// changing one record leaves the other alone. A new field must be added here and in operator==
// too, or copies drop it without notice.
StoredRecordFields::StoredRecordFields(const StoredRecordFields& other)
    : data_type(other.data_type),
      formats(other.formats),
      text(other.text),
      extras_(other.extras_ ? std::make_unique<Extras>(*other.extras_) : nullptr),
      html_slot(other.html_slot),
      image_file_path_slot(other.image_file_path_slot),
      file_paths(other.file_paths),
      unknown_formats(other.unknown_formats) {}

StoredRecordFields& StoredRecordFields::operator=(const StoredRecordFields& other) {
  // The copy is complete before it is moved in, so an allocation that throws leaves this record as
  // it was.
  if (this != &other) *this = StoredRecordFields(other);
  return *this;
}

StoredRecordFields::~StoredRecordFields() = default;

// Creates the block at first use. Only the setters and keep_other call it; reading through html(),
// image_file_path() or other() allocates nothing.
StoredRecordFields::Extras& StoredRecordFields::extras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

const Json& StoredRecordFields::other() const {
  // One lasting null value, so that a reference can be returned even for a record without extras.
  static const Json none;
  return extras_ ? extras_->other : none;
}

// Slot and text are set together, because html() gives the text only when the slot is Value and
// the extras exist.
void StoredRecordFields::set_html(StoredText html) {
  html_slot = KnownSlot::Value;
  extras().html = std::move(html);
}

void StoredRecordFields::set_image_file_path(std::string path) {
  image_file_path_slot = KnownSlot::Value;
  extras().image_file_path = std::move(path);
}

// `other` stays null until there is a key to keep, and has_other_keys tests for that null. A key
// given twice keeps the later value.
void StoredRecordFields::keep_other(const std::string& key, const Json& value) {
  Json& other = extras().other;
  if (other.is_null()) other = Json::object();
  other[key] = value;
}

bool operator==(const StoredRecordFields& left, const StoredRecordFields& right) {
  // Stands in for a missing block, so records are compared by what they hold and not by whether
  // their extras were ever allocated.
  static const StoredRecordFields::Extras none;
  const auto& left_extras = left.extras_ ? *left.extras_ : none;
  const auto& right_extras = right.extras_ ? *right.extras_ : none;
  // The slots have to be compared as well: a record with an empty HTML string and one with no HTML
  // at all have equal extras.
  return left.data_type == right.data_type && left.formats == right.formats && left.text == right.text &&
         left.html_slot == right.html_slot && left.image_file_path_slot == right.image_file_path_slot &&
         left.file_paths == right.file_paths && left.unknown_formats == right.unknown_formats &&
         left_extras == right_extras;
}

namespace {

// Does for the item's own other_ what StoredRecordFields::keep_other does for a record.
void keep_other(Json& other, const std::string& key, const Json& value) {
  if (other.is_null()) other = Json::object();
  other[key] = value;
}

// Only a value that is not an object is refused, and the item then keeps it whole among its other
// keys. Within an object nothing is refused: members that fit no field are kept in the record.
std::optional<StoredRecordFields> read_record(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  StoredRecordFields record;
  // The held-apart values: read into a field of their own, then given to the record.
  const auto read_html = [&record](const Json& field) {
    // Read into a local field first, so that a refused value leaves the record's slot Absent.
    KnownField<StoredText> html;
    if (!read_known(field, html, read_text)) return false;
    // Covers null, which needs only the slot; the extras are allocated by set_html on the next
    // line, for an actual text.
    record.html_slot = html.slot;
    if (html.holds_value()) record.set_html(std::move(html.value));
    return true;
  };
  const auto read_image_file_path = [&record](const Json& field) {
    KnownField<std::string> path;
    if (!read_known(field, path, read_string)) return false;
    record.image_file_path_slot = path.slot;
    if (path.holds_value()) record.set_image_file_path(std::move(path.value));
    return true;
  };
  for (auto member = value.begin(); member != value.end(); ++member) {
    const std::string& key = member.key();
    const Json& field = member.value();
    // False means either an unknown key or a known key whose value has another shape, such as a
    // DataType of "x". Both are kept the same way below.
    const bool known = key == "DataType"         ? read_known(field, record.data_type, read_integer)
                       : key == "Formats"        ? read_known(field, record.formats, read_integer)
                       : key == "TextData"       ? read_known(field, record.text, read_text)
                       : key == "HtmlData"       ? read_html(field)
                       : key == "ImageFilePath"  ? read_image_file_path(field)
                       : key == "FilePathsData"  ? read_empty_list(field, record.file_paths)
                       : key == "UnknownFormats" ? read_empty_list(field, record.unknown_formats)
                                                 : false;
    if (!known) record.keep_other(key, field);
  }
  return record;
}

// Turns an emptied object back into null, the one form that means no other keys.
Json other_keys(const Json& object) { return object.empty() ? Json(nullptr) : object; }

template <typename T, typename Write>
void put_known(Json& object, const char* key, const KnownField<T>& field, Write write) {
  switch (field.slot) {
    // Leaves `object` alone, which matters when the key is known but its value had another shape:
    // that value is already there, copied from the other keys, and must stay.
    case KnownSlot::Absent: return;
    case KnownSlot::Null: object[key] = nullptr; return;
    case KnownSlot::EmptyArray: object[key] = Json::array(); return;
    case KnownSlot::Value: object[key] = write(field.value); return;
  }
}

// A known key whose value is held apart: `value` is there when `slot` is Value.
template <typename T, typename Write>
void put_held_apart(Json& object, const char* key, KnownSlot slot, const T* value, Write write) {
  // `value` is read only in this case and must not be null then; set_html and set_image_file_path
  // keep slot and value in step.
  if (slot == KnownSlot::Value) {
    object[key] = write(*value);
    return;
  }
  // Every slot but Value is handled by put_known, so the writer given here is not called.
  put_known(object, key, KnownField<bool>{.value = false, .slot = slot}, [](bool) { return Json(); });
}

void put_slot(Json& object, const char* key, KnownSlot slot) {
  put_known(object, key, KnownField<bool>{.value = false, .slot = slot}, [](bool) { return Json(); });
}

// Gives the number back with the signedness it was read with. The cast is exact, since
// read_integer marks a number unsigned only when it lies between 0 and the int64_t maximum.
Json integer_json(const KnownInteger& number) {
  return number.is_unsigned ? Json(static_cast<uint64_t>(number.value)) : Json(number.value);
}

Json string_json(const std::string& text) { return Json(text); }

Json record_json(const StoredRecordFields& record, bool as_written) {
  // The other keys form the base and the typed keys are put over them, so both end in one object.
  Json object = record.other().is_object() ? record.other() : Json::object();
  const auto text_json = [as_written](const StoredText& text) { return as_written ? text.written() : text.json(); };
  put_known(object, "DataType", record.data_type, integer_json);
  put_known(object, "Formats", record.formats, integer_json);
  put_known(object, "TextData", record.text, text_json);
  put_held_apart(object, "HtmlData", record.html_slot, record.html(), text_json);
  put_held_apart(object, "ImageFilePath", record.image_file_path_slot, record.image_file_path(), string_json);
  put_slot(object, "FilePathsData", record.file_paths);
  put_slot(object, "UnknownFormats", record.unknown_formats);
  return object;
}

bool compact_record(StoredRecordFields& record) {
  bool any = false;
  if (record.text.holds_value()) any = record.text.value.compact() || any;
  // compact() stands before `|| any` on purpose: the other way round, a compacted TextData would
  // short-circuit the test and HtmlData would never be compacted.
  if (StoredText* html = record.html()) any = html->compact() || any;
  return any;
}

bool record_has_compact_texts(const StoredRecordFields& record) {
  return (record.text.holds_value() && record.text.value.is_compact()) ||
         (record.html() != nullptr && record.html()->is_compact());
}

}  // namespace

std::optional<StoredText> StoredText::of(const Json& value) {
  if (value.is_string()) return StoredText(value.get<std::string>());
  auto bytes = compact_bytes_of(value);
  if (!bytes) return std::nullopt;
  StoredText text(std::move(*bytes));
  // The constructor takes its bytes for plain text; without this flag text() would return the
  // compact bytes as if they were the text.
  text.compact_ = true;
  return text;
}

// bytes_ and the flag change together and only on success, so after false the text is held just as
// before. A text that is already compact also gives false.
bool StoredText::compact() {
  if (compact_) return false;
  auto bytes = compact_text_bytes(bytes_);
  if (!bytes) return false;
  bytes_ = std::move(*bytes);
  compact_ = true;
  return true;
}

// A compact text is inflated on each call and the result is not kept here, so callers that need it
// more than once should hold on to it.
std::optional<std::string> StoredText::text() const {
  if (!compact_) return bytes_;
  return inflated_compact_text(bytes_);
}

Json StoredText::json() const { return compact_ ? compact_text_value(bytes_) : nlohmann::json(bytes_); }

Json StoredText::written() const {
  if (!compact_) return nlohmann::json(bytes_);
  // A compact text that no longer inflates stays binary: writers refuse it rather than lose the text quietly.
  if (auto whole = text()) return nlohmann::json(std::move(*whole));
  return compact_text_value(bytes_);
}

// Works in two passes: the first adds up the ends, the second copies into a block of exactly that
// size. With Id "ab", Timestamp "cde", no TransformationName and ContentHash "f", the ends are 2,
// 5, 5 and 6, and the block holds "abcdef" with no terminators.
KnownStrings::KnownStrings(const std::array<Field, Count>& fields) {
  size_t total = 0;
  for (size_t key = 0; key < Count; ++key) {
    slots_[key] = fields[key].slot;
    // A key without a value adds nothing, so its end equals the one before it and text() finds it
    // empty.
    if (fields[key].slot == KnownSlot::Value) total += fields[key].value.size();
    // A block past 4 GiB cannot be told by its ends; no item of a history file comes near it.
    ends_[key] = static_cast<uint32_t>(std::min<size_t>(total, std::numeric_limits<uint32_t>::max()));
  }
  // No block is made when there are no bytes to hold; text() relies on equal ends to return before
  // it touches bytes_.
  if (total == 0) return;
  bytes_ = std::make_unique_for_overwrite<char[]>(total);
  for (size_t key = 0; key < Count; ++key) {
    if (fields[key].slot != KnownSlot::Value) continue;
    const uint32_t begin = key == 0 ? 0 : ends_[key - 1];
    fields[key].value.copy(bytes_.get() + begin, ends_[key] - begin);
  }
}

// Views of the other block are enough here: the delegated constructor copies their bytes into a
// new block before they go.
KnownStrings::KnownStrings(const KnownStrings& other) : KnownStrings(other.fields()) {}

KnownStrings& KnownStrings::operator=(const KnownStrings& other) {
  if (this != &other) *this = KnownStrings(other.fields());
  return *this;
}

// The view points into the block and is good only until the next set, assignment or destruction.
// It is empty both for a key holding "" and for an absent key; slot() tells them apart.
std::string_view KnownStrings::text(Key key) const {
  const uint32_t begin = key == 0 ? 0 : ends_[key - 1];
  if (ends_[key] == begin) return {};
  return {bytes_.get() + begin, ends_[key] - begin};
}

std::array<KnownStrings::Field, KnownStrings::Count> KnownStrings::fields() const {
  std::array<Field, Count> fields;
  for (uint8_t key = 0; key < Count; ++key) fields[key] = {slots_[key], text(static_cast<Key>(key))};
  return fields;
}

// The block has no spare room, so one new value means building a new block for all four strings.
// Views taken earlier from text() or value() no longer hold afterwards.
void KnownStrings::set(Key key, KnownSlot slot, std::string_view value) {
  // The unchanged keys are views into the old block, which stays alive until the new one is built
  // and moved in.
  auto changed = fields();
  // The new value may lie in this block: it is copied out before the block goes.
  const std::string held(value);
  changed[key] = {slot, held};
  *this = KnownStrings(changed);
}

bool operator==(const KnownStrings& left, const KnownStrings& right) {
  for (uint8_t key = 0; key < KnownStrings::Count; ++key) {
    const auto k = static_cast<KnownStrings::Key>(key);
    if (left.slot(k) != right.slot(k) || left.text(k) != right.text(k)) return false;
  }
  return true;
}

HistoryItem::HistoryItem(const Json& item) {
  if (!item.is_object()) {
    // A value such as 42 is kept whole in other_, and json_of gives it back as it is. The setters
    // do nothing on such an item.
    is_object_ = false;
    other_ = item;
    content_digest_ = digest_of_content();
    return;
  }
  // Read into a local field because result_ is allocated only when there is a record to hold.
  KnownField<StoredRecordFields> result;
  std::array<KnownStrings::Field, KnownStrings::Count> strings;
  const auto read_view = [&strings](const Json& value, KnownStrings::Key key) {
    KnownField<std::string_view> field;
    if (!read_known(value, field, read_string_view)) return false;
    strings[key] = {field.slot, field.value};
    return true;
  };
  for (auto member = item.begin(); member != item.end(); ++member) {
    const std::string& key = member.key();
    const Json& value = member.value();
    const bool known = key == "Id"                      ? read_view(value, KnownStrings::Id)
                       : key == "Timestamp"             ? read_view(value, KnownStrings::Timestamp)
                       : key == "TransformationName"    ? read_view(value, KnownStrings::TransformationName)
                       : key == "ContentHash"           ? read_view(value, KnownStrings::ContentHash)
                       : key == "ContentHashVersion"    ? read_known(value, content_hash_version_, read_integer)
                       : key == "OriginalDataType"      ? read_known(value, original_data_type_, read_integer)
                       : key == "ResultDataType"        ? read_known(value, result_data_type_, read_integer)
                       : key == "IsPinned"              ? read_known(value, pinned_, read_boolean)
                       : key == "OriginalClipboardData" ? read_known(value, original_, read_record)
                       : key == "ResultClipboardData"   ? read_known(value, result, read_record)
                                                        : false;
    if (!known) keep_other(other_, key, value);
  }
  // Copied while the parsed item still holds the strings.
  known_ = KnownStrings(strings);
  // Kept beside the pointer: with no record, it tells a ResultClipboardData of null from a missing
  // one.
  result_slot_ = result.slot;
  if (result.holds_value()) result_ = std::make_unique<StoredRecordFields>(std::move(result.value));
  // Has to come last, since the digest is made from the fields filled above.
  content_digest_ = digest_of_content();
}

// Parts go in by a fixed order, with Timestamp and IsPinned left out, so pinning an item or
// renewing its time does not change the digest. std::hash promises equal results only within one
// run of the program, so a digest must not be stored in a file or compared across runs.
uint64_t HistoryItem::digest_of_content() const {
  uint64_t digest = 0;
  const auto add = [&digest](std::string_view bytes) {
    // Each part's length goes in too, so that bytes moved from one part to the next change it.
    digest = (digest ^ std::hash<std::string_view>{}(bytes)) * 0x100000001b3ULL + bytes.size();
  };
  const auto add_slot = [&add](KnownSlot slot) {
    const char byte = static_cast<char>(slot);
    add(std::string_view(&byte, 1));
  };
  const auto add_known = [&](KnownStrings::Key key) {
    add_slot(known_.slot(key));
    add(known_.text(key));
  };
  // An absent number adds "0", just as a real 0 does; only the slot byte before it keeps the two
  // apart.
  const auto add_integer = [&](const KnownField<KnownInteger>& field) {
    add_slot(field.slot);
    add(std::to_string(field.value.value));
  };
  // The whole text is hashed, not the bytes held, so an item has the same digest whether its texts
  // are compact or plain. A text that no longer inflates counts as empty.
  const auto add_text = [&](const KnownField<StoredText>& field) {
    add_slot(field.slot);
    if (field.holds_value()) add(field.value.text().value_or(std::string()));
  };
  // nlohmann's default object sorts its keys, so the order in which a file listed them makes no
  // difference.
  const auto add_other = [&add](const Json& other) { add(other.is_null() ? std::string() : other.dump()); };
  const auto add_record = [&](const StoredRecordFields& record) {
    add_integer(record.data_type);
    add_integer(record.formats);
    add_text(record.text);
    add_slot(record.html_slot);
    if (const StoredText* html = record.html()) add(html->text().value_or(std::string()));
    add_slot(record.image_file_path_slot);
    add(record.image_file_path() ? std::string_view(*record.image_file_path()) : std::string_view());
    add_slot(record.file_paths);
    add_slot(record.unknown_formats);
    add_other(record.other());
  };
  // Marks whether the value was an object at all, before the parts that both kinds share.
  add_slot(is_object_ ? KnownSlot::Value : KnownSlot::Absent);
  add_known(KnownStrings::Id);
  add_known(KnownStrings::TransformationName);
  add_known(KnownStrings::ContentHash);
  add_integer(content_hash_version_);
  add_integer(original_data_type_);
  add_integer(result_data_type_);
  // If OriginalClipboardData had another shape its slot is Absent here, and its value goes into
  // the digest with the other keys at the end.
  add_slot(original_.slot);
  if (original_.holds_value()) add_record(original_.value);
  add_slot(result_slot_);
  if (result_) add_record(*result_);
  add_other(other_);
  return digest;
}

// Written by hand for the sake of result_, which needs a record of its own in each copy. The
// digest is copied, not made again, which saves inflating the texts. A new member must be listed
// here as well.
HistoryItem::HistoryItem(const HistoryItem& other)
    : known_(other.known_),
      content_hash_version_(other.content_hash_version_),
      original_data_type_(other.original_data_type_),
      result_data_type_(other.result_data_type_),
      original_(other.original_),
      result_(other.result_ ? std::make_unique<StoredRecordFields>(*other.result_) : nullptr),
      other_(other.other_),
      content_digest_(other.content_digest_),
      pinned_(other.pinned_),
      result_slot_(other.result_slot_),
      is_object_(other.is_object_) {}

HistoryItem& HistoryItem::operator=(const HistoryItem& other) {
  if (this != &other) *this = HistoryItem(other);
  return *this;
}

HistoryItem::~HistoryItem() = default;

Json HistoryItem::json_of(bool as_written) const {
  if (!is_object_) return other_;
  // As in record_json, the other keys come first and typed keys are put over them; a typed key
  // that is Absent leaves a kept value of another shape in place.
  Json object = other_.is_object() ? other_ : Json::object();
  const auto put_string = [&](const char* key, KnownStrings::Key field) {
    put_known(object, key, KnownField<std::string_view>{.value = known_.text(field), .slot = known_.slot(field)},
              [](std::string_view text) { return Json(text); });
  };
  put_string("Id", KnownStrings::Id);
  put_string("Timestamp", KnownStrings::Timestamp);
  put_string("TransformationName", KnownStrings::TransformationName);
  put_string("ContentHash", KnownStrings::ContentHash);
  put_known(object, "ContentHashVersion", content_hash_version_, integer_json);
  put_known(object, "OriginalDataType", original_data_type_, integer_json);
  put_known(object, "ResultDataType", result_data_type_, integer_json);
  put_known(object, "IsPinned", pinned_, [](bool pinned) { return Json(pinned); });
  put_known(object, "OriginalClipboardData", original_,
            [as_written](const StoredRecordFields& record) { return record_json(record, as_written); });
  // The pointer decides, not the slot; without a record, put_slot writes null or leaves the key
  // out.
  if (result_) {
    object["ResultClipboardData"] = record_json(*result_, as_written);
  } else {
    put_slot(object, "ResultClipboardData", result_slot_);
  }
  return object;
}

Json HistoryItem::json() const { return json_of(false); }

Json HistoryItem::written() const { return json_of(true); }

// None when the key is missing, null or held something other than a whole number in the int64_t
// range.
std::optional<int64_t> HistoryItem::content_hash_version() const {
  if (!content_hash_version_.holds_value()) return std::nullopt;
  return content_hash_version_.value.value;
}

// Drops a value of another shape once the typed field takes over the key. With an IsPinned of
// "yes", set_pinned(true) would otherwise leave "yes" in other_, where operator== and
// has_other_keys would still see it. Removing the last key turns other_ back into null.
void HistoryItem::forget_other_key(const char* key) {
  if (!other_.is_object()) return;
  other_.erase(key);
  other_ = other_keys(other_);
}

void HistoryItem::set_timestamp(std::string timestamp) {
  // An item that is not an object has no keys to set, so it stays unchanged and the caller is not
  // told.
  if (!is_object_) return;
  forget_other_key("Timestamp");
  known_.set(KnownStrings::Timestamp, KnownSlot::Value, timestamp);
}

// Replaces a null or a value of another shape too, so has_pin_flag() is true afterwards for an
// item that is an object, even when `pinned` is false.
void HistoryItem::set_pinned(bool pinned) {
  if (!is_object_) return;
  forget_other_key("IsPinned");
  pinned_ = {.value = pinned, .slot = KnownSlot::Value};
}

// True as well for an item that is a value other than an object or null, and for a known key with
// an unfitting value, such as a FilePathsData with elements.
bool HistoryItem::has_other_keys() const {
  return !other_.is_null() || (original_.holds_value() && !original_.value.other().is_null()) ||
         (result_ && !result_->other().is_null());
}

bool HistoryItem::compact_texts() {
  bool any = original_.holds_value() && compact_record(original_.value);
  // The call stands first so that the result record is compacted even when the original already
  // was. The digest stays valid, but the item no longer equals a copy with plain texts.
  if (result_) any = compact_record(*result_) || any;
  return any;
}

bool HistoryItem::has_compact_texts() const {
  return (original_.holds_value() && record_has_compact_texts(original_.value)) ||
         (result_ && record_has_compact_texts(*result_));
}

bool operator==(const HistoryItem& left, const HistoryItem& right) {
  // Records are compared by content, not by pointer. Timestamp and IsPinned count in this
  // comparison, unlike in the digest, which is itself not compared.
  const bool results_equal =
      left.result_ && right.result_ ? *left.result_ == *right.result_ : !left.result_ && !right.result_;
  return results_equal && left.known_ == right.known_ &&
         left.content_hash_version_ == right.content_hash_version_ &&
         left.original_data_type_ == right.original_data_type_ && left.result_data_type_ == right.result_data_type_ &&
         left.pinned_ == right.pinned_ && left.original_ == right.original_ &&
         left.result_slot_ == right.result_slot_ && left.other_ == right.other_ && left.is_object_ == right.is_object_;
}

}  // namespace rararodar
