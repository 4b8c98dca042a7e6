#include "store/history_item_edits.h"

namespace rararodar {

void HistoryItemEdits::insert(size_t index, nlohmann::json item) {
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  edits_.push_back({index, std::nullopt});
}

const nlohmann::json& HistoryItemEdits::erase(size_t index) {
  auto position = items_.begin() + static_cast<std::ptrdiff_t>(index);
  edits_.push_back({index, std::move(*position)});
  items_.erase(position);
  return *edits_.back().erased;
}

void HistoryItemEdits::undo() {
  for (auto edit = edits_.rbegin(); edit != edits_.rend(); ++edit) {
    auto position = items_.begin() + static_cast<std::ptrdiff_t>(edit->index);
    if (edit->erased) {
      items_.insert(position, std::move(*edit->erased));
    } else {
      items_.erase(position);
    }
  }
  edits_.clear();
}

}  // namespace rararodar
