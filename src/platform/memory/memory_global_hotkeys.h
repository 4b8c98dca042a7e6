#pragma once

// Global hotkeys and modifier keys without a desktop, for the logic of the resident host: a shared "system"
// can hold combinations for another client, refuse the next calls, and be asked what is grabbed.

#include "platform/global_hotkeys.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace rararodar {

class MemoryGlobalHotkeys final : public GlobalHotkeys {
 public:
  struct Combination {
    uint32_t modifiers;  // without kModNoRepeat
    uint32_t virtual_key;
    friend auto operator<=>(const Combination&, const Combination&) = default;
  };

  [[nodiscard]] std::expected<void, HotkeyGrabError> grab(uint32_t id, uint32_t modifiers, uint32_t virtual_key) override;
  bool release(uint32_t id) override;

  // Another client takes the combination; our grabs of it then fail with AlreadyGrabbed.
  void hold_elsewhere(uint32_t modifiers, uint32_t virtual_key);
  // The next `count` releases fail.
  void fail_next_releases(int count) { release_failures_ = count; }

  // Our grabs by id.
  std::map<uint32_t, Combination> grabbed() const { return grabbed_; }
  int grab_calls() const { return grab_calls_; }

 private:
  std::map<uint32_t, Combination> grabbed_;
  std::set<Combination> elsewhere_;
  int release_failures_ = 0;
  int grab_calls_ = 0;
};

// Modifier state set by a test, read by a watcher thread.
class MemoryModifierKeyState final : public ModifierKeyState {
 public:
  std::optional<ModifierKeysDown> read() override {
    std::lock_guard lock(mutex_);
    ++reads_;
    return keys_;
  }
  void set(size_t modifier_index, bool down) {
    std::lock_guard lock(mutex_);
    keys_[modifier_index] = down;
  }
  // How many times the keyboard was read.
  int reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  std::mutex mutex_;
  ModifierKeysDown keys_{};
  int reads_ = 0;
};

}  // namespace rararodar
