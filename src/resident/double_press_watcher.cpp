#include "resident/double_press_watcher.h"

#include "common/thread_name.h"

#include <algorithm>

namespace rararodar {

namespace {

bool same_entry(const HotkeyTrigger& a, const HotkeyTrigger& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == HotkeyTriggerKind::Combination) return a.modifiers == b.modifiers && a.virtual_key == b.virtual_key;
  if (a.kind == HotkeyTriggerKind::DoublePress) return a.detail == b.detail;
  return true;
}

}  // namespace

std::vector<HotkeySlot> DoublePressDetector::observe(uint64_t now_ms, const HotkeyConfig& config,
                                                     const ModifierKeysDown& keys) {
  std::vector<HotkeySlot> fired;
  for (const HotkeySlotEntry& slot : kHotkeySlots) {
    const HotkeyTrigger& entry = config[slot_index(slot.slot)];
    SlotState& state = slots_[slot_index(slot.slot)];
    if (!same_entry(entry, state.last_seen)) {
      // A press armed under the old trigger must not combine with a press of the new one.
      state = SlotState{};
      state.last_seen = entry;
    }
    if (entry.kind != HotkeyTriggerKind::DoublePress || entry.detail >= keys.size()) continue;
    const bool down = keys[entry.detail];
    if (!down) {
      state.down = false;
      continue;
    }
    if (state.down) continue;  // still held: one press
    state.down = true;
    const bool was_armed = std::exchange(state.armed, false);
    if (was_armed && now_ms >= state.armed_at && now_ms - state.armed_at < kDoublePressWindowMs) {
      fired.push_back(slot.slot);
    } else {
      state.armed = true;
      state.armed_at = now_ms;
    }
  }
  return fired;
}

std::unique_ptr<DoublePressWatcher> DoublePressWatcher::start(const HotkeyConfig& config,
                                                              std::shared_ptr<DoublePressConfigCell> cell,
                                                              std::shared_ptr<ModifierKeyState> keys,
                                                              std::shared_ptr<const HotkeyGeneration> generation,
                                                              ResidentCommandSender sender,
                                                              std::chrono::milliseconds period) {
  if (!cell->store(config)) return nullptr;
  std::unique_ptr<DoublePressWatcher> watcher(new DoublePressWatcher());
  watcher->cell_ = cell;
  try {
    watcher->thread_ = std::thread([cell, keys, generation, sender, period, stop = watcher->stop_,
                                    suspended = watcher->suspended_] {
      set_current_thread_name("rararodar-hotkey-double-press");
      const auto started = std::chrono::steady_clock::now();
      DoublePressDetector detector;
      for (;;) {
        const uint64_t seen = cell->announced();
        if (stop->load()) return;
        // Only a double-press trigger needs the keyboard read; without one the thread sleeps until the
        // configuration, the suspension or the stop flag changes.
        bool watched = false;
        if (suspended->load()) {
          detector = DoublePressDetector{};  // a press made while suspended never pairs with a later one
        } else {
          const auto now_ms = static_cast<uint64_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                  .count());
          auto config_cell = cell->try_lock_tolerant();
          if (!config_cell || !**config_cell) return;
          const HotkeyConfig& config = ***config_cell;
          watched = std::ranges::any_of(
              config, [](const HotkeyTrigger& trigger) { return trigger.kind == HotkeyTriggerKind::DoublePress; });
          // An unreadable keyboard counts as no key down, so a press then is simply not seen.
          const ModifierKeysDown down = watched ? keys->read().value_or(ModifierKeysDown{}) : ModifierKeysDown{};
          for (HotkeySlot slot : detector.observe(now_ms, config, down)) {
            sender.send(hotkey_show_command(generation->current(), slot));
          }
        }
        cell->wait_for_change_beyond(seen, watched ? std::optional(period) : std::nullopt);
      }
    });
  } catch (const std::system_error&) {
    (void)cell->store(std::nullopt);
    return nullptr;
  }
  return watcher;
}

DoublePressWatcher::~DoublePressWatcher() {
  stop_->store(true);
  cell_->announce_change();
  if (thread_.joinable()) thread_.join();
  (void)cell_->store(std::nullopt);
}

void DoublePressWatcher::set_suspended(bool suspended) {
  suspended_->store(suspended);
  cell_->announce_change();
}

}  // namespace rararodar
