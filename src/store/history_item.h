#pragma once

// A history item as the store holds it in memory: the keys every item has, typed, and whatever else its JSON
// object held (unknown keys, or a known key with a value of another shape) kept aside as it was, so that an item
// another program wrote goes back to the file unchanged. A long text is held compact in a member that gives the
// text only whole; nothing can take the compact form for a missing text.
//
// The JSON object of a history item holds one map node for every key at every level: ten thousand small items cost
// tens of MB that way, and this record less than half of that.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// How a known key is held: absent, null, an empty array, or a value of the key's own type. Any other value of the
// key is kept among the other keys.
enum class KnownSlot : uint8_t { Absent, Null, EmptyArray, Value };

// A record's text field: the text, or once compacted, its deflated bytes (or the text as it was when it would not
// shrink) with its size.
class StoredText {
 public:
  StoredText() = default;
  explicit StoredText(std::string text) : bytes_(std::move(text)) {}
  // From a field's value as compact_item_text.h describes it: a string, or a compact text.
  static std::optional<StoredText> of(const nlohmann::json& value);

  // Holds a long text compact; false when it was not held as a string or is too short to compact.
  bool compact();
  bool is_compact() const { return compact_; }
  // The whole text; none when compact bytes no longer inflate.
  std::optional<std::string> text() const;
  // The field's value: the string, or (compact) the binary value compact_item_text.h reads.
  nlohmann::json json() const;
  // The field's value as a file holds it: always the string, unless the compact bytes no longer inflate.
  nlohmann::json written() const;

  friend bool operator==(const StoredText&, const StoredText&) = default;

 private:
  std::string bytes_;
  bool compact_ = false;
};

// A whole number of a known key, as it was read: nlohmann keeps signed and unsigned apart.
struct KnownInteger {
  int64_t value = 0;
  bool is_unsigned = false;
  // As JSON numbers compare: by value.
  friend bool operator==(const KnownInteger& left, const KnownInteger& right) { return left.value == right.value; }
};

// The slot goes after the value, into the padding a value of a class type ends in when it has some.
template <typename T>
struct KnownField {
  [[no_unique_address]] T value{};
  KnownSlot slot = KnownSlot::Absent;
  bool holds_value() const { return slot == KnownSlot::Value; }
  friend bool operator==(const KnownField&, const KnownField&) = default;
};

// A stored clipboard data record (OriginalClipboardData, ResultClipboardData). The values a text capture leaves
// empty (an HTML text, an image's file, other programs' keys) are held apart, made only for a record that has one:
// ten thousand small captures would otherwise carry a megabyte of empty fields.
class StoredRecordFields {
 public:
  KnownField<KnownInteger> data_type;
  KnownField<KnownInteger> formats;
  KnownField<StoredText> text;

  StoredRecordFields() = default;
  StoredRecordFields(const StoredRecordFields& other);
  StoredRecordFields& operator=(const StoredRecordFields& other);
  StoredRecordFields(StoredRecordFields&&) noexcept = default;
  StoredRecordFields& operator=(StoredRecordFields&&) noexcept = default;
  ~StoredRecordFields();

  const StoredText* html() const { return html_slot == KnownSlot::Value && extras_ ? &extras_->html : nullptr; }
  StoredText* html() { return html_slot == KnownSlot::Value && extras_ ? &extras_->html : nullptr; }
  const std::string* image_file_path() const {
    return image_file_path_slot == KnownSlot::Value && extras_ ? &extras_->image_file_path : nullptr;
  }
  // Null, or an object of the other keys.
  const nlohmann::json& other() const;

  void set_html(StoredText html);
  void set_image_file_path(std::string path);
  void keep_other(const std::string& key, const nlohmann::json& value);

  friend bool operator==(const StoredRecordFields& left, const StoredRecordFields& right);

 private:
  struct Extras {
    StoredText html;
    std::string image_file_path;
    nlohmann::json other;
    friend bool operator==(const Extras&, const Extras&) = default;
  };
  Extras& extras();

  std::unique_ptr<Extras> extras_;

 public:
  // Last: a record's field takes its own slot into the padding after them.
  KnownSlot html_slot = KnownSlot::Absent;             // Value: html() holds the text
  KnownSlot image_file_path_slot = KnownSlot::Absent;  // Value: image_file_path() holds the path
  KnownSlot file_paths = KnownSlot::Absent;       // Value is never used: a non-empty list stays in `other`
  KnownSlot unknown_formats = KnownSlot::Absent;  // the same
};

// An item's known strings (Id, Timestamp, TransformationName, ContentHash) in one block: held apart, four short
// strings cost four headers and four allocations an item, more than their bytes.
class KnownStrings {
 public:
  enum Key : uint8_t { Id, Timestamp, TransformationName, ContentHash, Count };
  struct Field {
    KnownSlot slot = KnownSlot::Absent;
    std::string_view value;  // read only when `slot` is Value
  };

  KnownStrings() = default;
  explicit KnownStrings(const std::array<Field, Count>& fields);
  KnownStrings(const KnownStrings& other);
  KnownStrings& operator=(const KnownStrings& other);
  KnownStrings(KnownStrings&&) noexcept = default;
  KnownStrings& operator=(KnownStrings&&) noexcept = default;

  KnownSlot slot(Key key) const { return slots_[key]; }
  // The key's string; empty unless its slot is Value.
  std::string_view text(Key key) const;
  std::optional<std::string_view> value(Key key) const {
    if (slots_[key] != KnownSlot::Value) return std::nullopt;
    return text(key);
  }
  void set(Key key, KnownSlot slot, std::string_view value);

  friend bool operator==(const KnownStrings& left, const KnownStrings& right);

 private:
  std::array<Field, Count> fields() const;

  std::unique_ptr<char[]> bytes_;
  std::array<uint32_t, Count> ends_{};  // key k's bytes run from ends_[k - 1] (0 for the first) to ends_[k]
  std::array<KnownSlot, Count> slots_{};
};

class HistoryItem {
 public:
  HistoryItem() = default;
  // Any JSON value: a value that is not an object is kept whole and given back as it was.
  explicit HistoryItem(const nlohmann::json& item);
  HistoryItem(const HistoryItem& other);
  HistoryItem& operator=(const HistoryItem& other);
  HistoryItem(HistoryItem&&) noexcept = default;
  HistoryItem& operator=(HistoryItem&&) noexcept = default;
  ~HistoryItem();

  // The item as a JSON value for the readers of items: its long texts as the binary values compact_item_text.h
  // reads (stored_text), everything else as it was read.
  nlohmann::json json() const;
  // The item as its files hold it: every text a string.
  nlohmann::json written() const;

  // The Id, Timestamp, TransformationName and ContentHash strings; none when the key holds no string.
  std::optional<std::string_view> id() const { return known_.value(KnownStrings::Id); }
  std::optional<std::string_view> timestamp() const { return known_.value(KnownStrings::Timestamp); }
  std::optional<std::string_view> transformation_name() const {
    return known_.value(KnownStrings::TransformationName);
  }
  std::optional<std::string_view> content_hash() const { return known_.value(KnownStrings::ContentHash); }
  std::optional<int64_t> content_hash_version() const;
  // A digest of everything in the item but its Timestamp and IsPinned, made when it was read: an item changed
  // elsewhere in any other field, its text say, has another.
  uint64_t content_digest() const { return content_digest_; }
  // IsPinned holds true.
  bool is_pinned() const { return pinned_.holds_value() && pinned_.value; }
  // IsPinned holds a boolean (true or false).
  bool has_pin_flag() const { return pinned_.holds_value(); }
  // The record of OriginalClipboardData; none when it is not an object.
  const StoredRecordFields* original() const { return original_.holds_value() ? &original_.value : nullptr; }
  const StoredRecordFields* result() const { return result_ ? result_.get() : nullptr; }

  // Holds keys (or values of known keys) outside the typed fields, at any level.
  bool has_other_keys() const;

  void set_timestamp(std::string timestamp);
  void set_pinned(bool pinned);
  // Holds the long texts of both records compact; false when there was none to compact.
  bool compact_texts();
  bool has_compact_texts() const;

  // Equal as JSON values (compact and string texts differ).
  friend bool operator==(const HistoryItem& left, const HistoryItem& right);

 private:
  nlohmann::json json_of(bool as_written) const;
  uint64_t digest_of_content() const;
  void forget_other_key(const char* key);

  KnownStrings known_;
  KnownField<KnownInteger> content_hash_version_;
  KnownField<KnownInteger> original_data_type_;
  KnownField<KnownInteger> result_data_type_;
  KnownField<StoredRecordFields> original_;
  // ResultClipboardData: the record when it is an object (rarely: most items are captures); its slot otherwise.
  std::unique_ptr<StoredRecordFields> result_;
  // Null, an object of the other keys, or the whole value when it is not an object.
  nlohmann::json other_;
  uint64_t content_digest_ = 0;
  // The small fields last, together: apart, each would take a word.
  KnownField<bool> pinned_;
  KnownSlot result_slot_ = KnownSlot::Absent;
  bool is_object_ = true;
};

}  // namespace rararodar
