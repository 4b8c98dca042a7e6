#pragma once

#include <cstdint>
#include <optional>

#include "store/history_store.h"

namespace rararodar {

// The legacy state of the fallback road (no history service).
struct ClipboardWorkflowState {
  std::optional<HistoryStore> legacy_history;
  uint64_t max_items = 1;
  bool own_write_pending = false;
  uint32_t own_write_sequence = 0;
  std::optional<uint32_t> last_sequence;
};

}  // namespace rararodar
