#pragma once

// A slot triggered by pressing a modifier twice is not a grab: a thread polls the modifier keys every 50 ms
// and sends the slot's show when two presses are seen less than 400 ms apart. While no slot holds a double
// press the thread does not poll: it waits for the next change of the configuration.

#include "platform/global_hotkeys.h"
#include "resident/hotkey_table.h"
#include "resident/resident_command.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace rararodar {

inline constexpr std::chrono::milliseconds kDoublePressPollPeriod{50};
inline constexpr uint64_t kDoublePressWindowMs = 400;

// The per-slot press tracking, fed one keyboard reading per poll.
class DoublePressDetector {
 public:
  // The slots whose second press is seen at this poll (`now_ms` counts from the watcher's start).
  std::vector<HotkeySlot> observe(uint64_t now_ms, const HotkeyConfig& config, const ModifierKeysDown& keys);

 private:
  struct SlotState {
    bool armed = false;
    uint64_t armed_at = 0;
    bool down = false;
    HotkeyTrigger last_seen;
  };
  PerHotkeySlot<SlotState> slots_;
};

class DoublePressWatcher {
 public:
  // Stores `config` in the cell and starts "rararodar-hotkey-double-press"; nothing when the cell's lock is
  // poisoned or the thread cannot start.
  static std::unique_ptr<DoublePressWatcher> start(const HotkeyConfig& config,
                                                   std::shared_ptr<DoublePressConfigCell> cell,
                                                   std::shared_ptr<ModifierKeyState> keys,
                                                   std::shared_ptr<const HotkeyGeneration> generation,
                                                   ResidentCommandSender sender,
                                                   std::chrono::milliseconds period = kDoublePressPollPeriod);
  // Stops the thread and empties the cell.
  ~DoublePressWatcher();
  // While suspended no press counts: a hotkey field records the keys instead.
  void set_suspended(bool suspended);
  DoublePressWatcher(const DoublePressWatcher&) = delete;
  DoublePressWatcher& operator=(const DoublePressWatcher&) = delete;

 private:
  DoublePressWatcher() = default;
  std::shared_ptr<DoublePressConfigCell> cell_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> suspended_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

}  // namespace rararodar
