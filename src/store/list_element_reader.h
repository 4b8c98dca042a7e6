#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rararodar {

// Reads the elements of a stored list one at a time, each with its zero-based index, through an item
// reader `(uint64_t index, const nlohmann::json& element) -> std::expected<Item, Error>`. The first failing
// element ends the sequence: its error goes into the error slot and no later element is read.
template <typename Item, typename Error, typename ItemReader>
class ListElementSequence {
 public:
  ListElementSequence(std::span<const nlohmann::json> elements, uint64_t first_index, ItemReader reader)
      : elements_(elements), index_(first_index), reader_(std::move(reader)) {}

  std::optional<Item> next() {
    if (error_ || position_ >= elements_.size()) return std::nullopt;
    auto item = reader_(index_, elements_[position_]);
    ++position_;
    ++index_;
    if (!item) {
      error_ = std::move(item.error());
      return std::nullopt;
    }
    return std::move(*item);
  }

  std::optional<Error>& error_slot() { return error_; }

 private:
  std::span<const nlohmann::json> elements_;
  size_t position_ = 0;
  uint64_t index_;
  ItemReader reader_;
  std::optional<Error> error_;
};

// Gathers every item of the sequence, or drops them and returns the error the sequence ended with.
template <typename Item, typename Error, typename ItemReader>
[[nodiscard]] std::expected<std::vector<Item>, Error> collect_list_elements(ListElementSequence<Item, Error, ItemReader>& sequence) {
  std::vector<Item> items;
  while (auto item = sequence.next()) items.push_back(std::move(*item));
  if (auto& error = sequence.error_slot()) return std::unexpected(std::move(*error));
  return items;
}

template <typename Item, typename Error, typename ItemReader>
[[nodiscard]] std::expected<std::vector<Item>, Error> read_list_elements(std::span<const nlohmann::json> elements,
                                                            uint64_t first_index, ItemReader reader) {
  ListElementSequence<Item, Error, ItemReader> sequence(elements, first_index, std::move(reader));
  return collect_list_elements(sequence);
}

}  // namespace rararodar
