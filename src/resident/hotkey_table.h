#pragma once

// The four hotkey slots and their grabs. A change is made in two steps so the new combinations are held
// before the old ones are let go: prepare grabs the changed slots under the other bank of ids, then commit
// releases the old ids or rollback the new ones. Used only on the resident thread.

#include "common/named_mutex.h"
#include "platform/global_hotkeys.h"
#include "resident/resident_command.h"
#include "settings/app_settings.h"
#include "settings/hotkey_slots.h"
#include "settings/hotkey_text.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

namespace rararodar {

using HotkeyConfig = PerHotkeySlot<HotkeyTrigger>;

HotkeyConfig parse_hotkey_config(const AppSettings& settings);
bool hotkey_config_is_valid(const HotkeyConfig& config);

enum class ResidentError : uint8_t {
  HotkeyAlreadyRegistered = 4,
  HotkeyRegistrationFailed = 5,
  ResidentWindowFailed = 6,
};
using ResidentResult = std::expected<void, ResidentError>;

// Why the hotkeys of a start or a change could not all be grabbed, and the slot whose grab was refused
// (none when the refusal was no single slot's).
struct HotkeyGrabFailure {
  ResidentError reason = ResidentError::HotkeyRegistrationFailed;
  std::optional<HotkeySlot> slot;

  friend bool operator==(const HotkeyGrabFailure&, const HotkeyGrabFailure&) = default;
};

inline constexpr uint32_t kHotkeyBankA = 17228;
inline constexpr uint32_t kHotkeyBankB = 17232;

using HotkeyIds = PerHotkeySlot<uint32_t>;

struct HotkeyChangeRecord {
  HotkeyConfig old_config;
  HotkeyConfig new_config;
  uint64_t request_id = 0;
  HotkeyIds old_ids{};
  HotkeyIds new_ids{};
  uint64_t epoch = 0;
  uint8_t changed_mask = 0;
};

// The configuration the double-press watcher follows; absent tells the watcher to end. Every writer announces
// its change, so a watcher with nothing to poll sleeps until the next one.
class DoublePressConfigCell : public NamedMutex<std::optional<HotkeyConfig>> {
 public:
  using NamedMutex::NamedMutex;

  // Writes `config` and announces it; false (nothing written) when the lock is poisoned.
  bool store(const std::optional<HotkeyConfig>& config);
  // How many changes were announced. Read it before the configuration: a change made after the reading is
  // then never slept through.
  [[nodiscard]] uint64_t announced() const;
  void announce_change();
  // Returns once a change was announced beyond `seen`, or after `limit` when one is given.
  void wait_for_change_beyond(uint64_t seen, std::optional<std::chrono::milliseconds> limit);

 private:
  mutable std::mutex signal_mutex_;
  std::condition_variable changed_;
  uint64_t announced_ = 0;
};

class HotkeyTable {
 public:
  HotkeyTable(GlobalHotkeys& keys, std::shared_ptr<HotkeyGeneration> generation,
              std::shared_ptr<DoublePressConfigCell> double_press);

  // Grabs every combination of `config` under bank A; the first failure releases what was grabbed.
  [[nodiscard]] std::expected<void, HotkeyGrabFailure> register_initial(const HotkeyConfig& config);
  // The slot whose current id is `id`; none for another id and once the table is broken.
  std::optional<HotkeySlot> slot_for_id(uint32_t id);
  // Grabs the changed combinations under the other bank; a refused grab names its slot.
  [[nodiscard]] std::expected<HotkeyChangeRecord, HotkeyGrabFailure> prepare(const HotkeyConfig& config,
                                                                            uint64_t request_id);
  [[nodiscard]] ResidentResult commit(const HotkeyChangeRecord& record);
  [[nodiscard]] ResidentResult rollback(const HotkeyChangeRecord& record);
  // At the end of the resident thread: lets go of the current ids.
  void release_current();

  struct Fields {
    bool pending = false;
    uint64_t pending_request_id = 0;
    std::optional<HotkeyConfig> config;
    HotkeyIds ids{};
    uint64_t epoch = 0;
    // Undoing a failed change failed too: no slot matches and no change is taken any more.
    bool broken = false;
  };
  // For inspection and for the poisoning paths.
  NamedMutex<Fields>& fields() { return fields_; }

 private:
  [[nodiscard]] std::expected<void, ResidentError> grab(uint32_t id, const HotkeyTrigger& trigger);
  void release_ids(const HotkeyIds& first, const HotkeyIds& second);

  GlobalHotkeys& keys_;
  std::shared_ptr<HotkeyGeneration> generation_;
  std::shared_ptr<DoublePressConfigCell> double_press_;
  NamedMutex<Fields> fields_{"hotkey table"};
};

}  // namespace rararodar
