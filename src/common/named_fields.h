#pragma once

// The fields of one record as the record readers take them: each key written next to the step that reads
// its value into its field. The order of the list is the record's declared order (its array form, its
// optional bits), so a reader never keeps a switch on an index in step with a separate key list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

namespace rararodar {

// Whether a record's key must be there, may be absent, or may also carry a null that stands for absent.
enum class FieldPresence : uint8_t { Required, Optional, OptionalOrNull };

template <typename Result, size_t N>
  requires(N <= 64)
class NamedFields {
 public:
  struct Field {
    std::string_view key;
    std::function<Result()> read;
    FieldPresence presence = FieldPresence::Required;
  };

  explicit NamedFields(std::array<Field, N> fields) : fields_(std::move(fields)) {
    for (size_t i = 0; i < N; ++i) keys_[i] = fields_[i].key;
  }
  NamedFields(const NamedFields&) = delete;
  NamedFields& operator=(const NamedFields&) = delete;

  // The keys in declared order.
  std::span<const std::string_view> keys() const { return keys_; }
  // Bit i: declared field i may be absent.
  uint64_t optional_mask() const {
    uint64_t mask = 0;
    for (size_t i = 0; i < N; ++i) mask |= fields_[i].presence != FieldPresence::Required ? uint64_t{1} << i : 0;
    return mask;
  }
  FieldPresence presence(size_t index) const { return fields_[index].presence; }
  // Reads the value of declared field `index` into its field.
  Result read(size_t index) const { return fields_[index].read(); }
  // The callback a record reader calls with the index of the field it met.
  auto reader() const {
    return [this](size_t index) { return read(index); };
  }

 private:
  std::array<Field, N> fields_;
  std::array<std::string_view, N> keys_{};
};

}  // namespace rararodar
