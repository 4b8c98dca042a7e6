#include "resident/hotkey_table.h"

namespace rararodar {

namespace {

bool is_combination(const HotkeyTrigger& trigger) { return trigger.kind == HotkeyTriggerKind::Combination; }

bool same_registration(const HotkeyTrigger& a, const HotkeyTrigger& b) {
  if (is_combination(a) && is_combination(b)) return a.modifiers == b.modifiers && a.virtual_key == b.virtual_key;
  return !is_combination(a) && !is_combination(b);
}

uint32_t bank_id(uint32_t bank, HotkeySlot slot) { return bank + static_cast<uint32_t>(slot_index(slot)); }

uint32_t other_bank_id(uint32_t id, HotkeySlot slot) {
  return bank_id(id < kHotkeyBankB ? kHotkeyBankB : kHotkeyBankA, slot);
}

ResidentError registration_error(HotkeyGrabError error) {
  return error == HotkeyGrabError::AlreadyGrabbed ? ResidentError::HotkeyAlreadyRegistered
                                                   : ResidentError::HotkeyRegistrationFailed;
}

bool changed(uint8_t mask, HotkeySlot slot) { return (mask & slot_bit(slot)) != 0; }

// The guard as an optional, so a step can let go of the lock early; nothing when the lock is poisoned.
template <typename T>
std::optional<typename NamedMutex<T>::Guard> lock_unless_poisoned(NamedMutex<T>& mutex) {
  auto guard = mutex.try_lock_tolerant();
  if (!guard) return std::nullopt;
  return std::optional<typename NamedMutex<T>::Guard>(std::move(*guard));
}

constexpr auto kFailed = std::unexpected(ResidentError::HotkeyRegistrationFailed);

}  // namespace

bool DoublePressConfigCell::store(const std::optional<HotkeyConfig>& config) {
  {
    auto value = try_lock_tolerant();
    if (!value) return false;
    **value = config;
  }
  announce_change();
  return true;
}

uint64_t DoublePressConfigCell::announced() const {
  std::lock_guard lock(signal_mutex_);
  return announced_;
}

void DoublePressConfigCell::announce_change() {
  {
    std::lock_guard lock(signal_mutex_);
    ++announced_;
  }
  changed_.notify_all();
}

void DoublePressConfigCell::wait_for_change_beyond(uint64_t seen, std::optional<std::chrono::milliseconds> limit) {
  std::unique_lock lock(signal_mutex_);
  const auto changed = [&] { return announced_ != seen; };
  if (limit) {
    changed_.wait_for(lock, *limit, changed);
  } else {
    changed_.wait(lock, changed);
  }
}

HotkeyConfig parse_hotkey_config(const AppSettings& settings) {
  HotkeyConfig config;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    config[slot_index(entry.slot)] = parse_double_tap_trigger(settings.*entry.text);
  }
  return config;
}

bool hotkey_config_is_valid(const HotkeyConfig& config) {
  for (const auto& trigger : config) {
    if (trigger.kind == HotkeyTriggerKind::Invalid) return false;
  }
  return true;
}

HotkeyTable::HotkeyTable(GlobalHotkeys& keys, std::shared_ptr<HotkeyGeneration> generation,
                         std::shared_ptr<DoublePressConfigCell> double_press)
    : keys_(keys), generation_(std::move(generation)), double_press_(std::move(double_press)) {}

std::expected<void, ResidentError> HotkeyTable::grab(uint32_t id, const HotkeyTrigger& trigger) {
  auto grabbed = keys_.grab(id, trigger.modifiers, trigger.virtual_key);
  if (!grabbed) return std::unexpected(registration_error(grabbed.error()));
  return {};
}

std::expected<void, HotkeyGrabFailure> HotkeyTable::register_initial(const HotkeyConfig& config) {
  uint8_t registered = 0;
  HotkeyIds ids;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    const HotkeySlot slot = entry.slot;
    ids[slot_index(slot)] = bank_id(kHotkeyBankA, slot);
    if (!is_combination(config[slot_index(slot)])) continue;
    auto grabbed = grab(ids[slot_index(slot)], config[slot_index(slot)]);
    if (!grabbed) {
      for (const HotkeySlotEntry& done : kHotkeySlots) {
        if (changed(registered, done.slot)) keys_.release(bank_id(kHotkeyBankA, done.slot));
      }
      return std::unexpected(HotkeyGrabFailure{grabbed.error(), slot});
    }
    registered |= slot_bit(slot);
  }
  auto fields = fields_.try_lock_tolerant();
  if (!fields) return std::unexpected(HotkeyGrabFailure{});
  generation_->set(1);
  **fields = Fields{false, 0, config, ids, 1, false};
  return {};
}

std::optional<HotkeySlot> HotkeyTable::slot_for_id(uint32_t id) {
  auto fields = fields_.try_lock_tolerant();
  if (!fields || (*fields)->broken) return std::nullopt;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    if ((*fields)->ids[slot_index(entry.slot)] == id) return entry.slot;
  }
  return std::nullopt;
}

std::expected<HotkeyChangeRecord, HotkeyGrabFailure> HotkeyTable::prepare(const HotkeyConfig& config,
                                                                          uint64_t request_id) {
  auto fields = fields_.try_lock_tolerant();
  if (!fields) return std::unexpected(HotkeyGrabFailure{});
  Fields& table = **fields;
  if (table.broken || table.pending || !table.config) return std::unexpected(HotkeyGrabFailure{});

  HotkeyChangeRecord record{*table.config, config, request_id, table.ids, table.ids, table.epoch, 0};
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    const HotkeySlot slot = entry.slot;
    const size_t i = slot_index(slot);
    if (same_registration((*table.config)[i], config[i])) continue;
    record.changed_mask |= slot_bit(slot);
    record.new_ids[i] = other_bank_id(table.ids[i], slot);
    if (!is_combination(config[i])) continue;
    auto grabbed = grab(record.new_ids[i], config[i]);
    if (!grabbed) {
      // The slots before this one are the only ones grabbed yet.
      for (const HotkeySlotEntry& earlier : kHotkeySlots) {
        if (earlier.slot == slot) break;
        const size_t e = slot_index(earlier.slot);
        if (changed(record.changed_mask, earlier.slot) && is_combination(config[e])) keys_.release(record.new_ids[e]);
      }
      return std::unexpected(HotkeyGrabFailure{grabbed.error(), slot});
    }
  }
  table.pending = true;
  table.pending_request_id = request_id;
  return record;
}

ResidentResult HotkeyTable::commit(const HotkeyChangeRecord& record) {
  auto fields = lock_unless_poisoned(fields_);
  if (!fields) return kFailed;
  Fields& table = **fields;
  const bool matches = !table.broken && table.pending && table.pending_request_id == record.request_id &&
                       table.epoch == record.epoch && table.ids == record.old_ids && table.config &&
                       *table.config == record.old_config;
  if (!matches) {
    fields.reset();
    (void)rollback(record);
    return kFailed;
  }
  // Lock order: the table, then the double-press configuration.
  auto double_press = lock_unless_poisoned(*double_press_);
  if (!double_press) return kFailed;

  uint8_t released = 0;
  bool release_failed = false;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    const size_t i = slot_index(entry.slot);
    if (!changed(record.changed_mask, entry.slot) || !is_combination(record.old_config[i])) continue;
    if (!keys_.release(record.old_ids[i])) {
      release_failed = true;
      break;
    }
    released |= slot_bit(entry.slot);
  }
  if (release_failed) {
    bool undo_failed = false;
    for (const HotkeySlotEntry& entry : kHotkeySlots) {
      const size_t i = slot_index(entry.slot);
      if (changed(released, entry.slot) && !grab(record.old_ids[i], record.old_config[i])) undo_failed = true;
      if (changed(record.changed_mask, entry.slot) && is_combination(record.new_config[i]) &&
          !keys_.release(record.new_ids[i])) {
        undo_failed = true;
      }
    }
    table.pending = false;
    if (undo_failed) {
      table.broken = true;
      double_press.reset();
      fields.reset();
      release_ids(record.old_ids, record.new_ids);
    }
    return kFailed;
  }

  table.ids = record.new_ids;
  table.config = record.new_config;
  **double_press = record.new_config;
  double_press.reset();
  double_press_->announce_change();
  table.epoch += 1;
  generation_->set(table.epoch);
  table.pending = false;
  return {};
}

ResidentResult HotkeyTable::rollback(const HotkeyChangeRecord& record) {
  auto fields = lock_unless_poisoned(fields_);
  if (!fields) return kFailed;
  Fields& table = **fields;
  if (table.pending && table.pending_request_id == record.request_id) {
    bool failed = false;
    for (const HotkeySlotEntry& entry : kHotkeySlots) {
      const size_t i = slot_index(entry.slot);
      if (!changed(record.changed_mask, entry.slot) || record.new_ids[i] == table.ids[i] ||
          !is_combination(record.new_config[i])) {
        continue;
      }
      if (!keys_.release(record.new_ids[i])) failed = true;
    }
    table.pending = false;
    if (!failed) return {};
    table.broken = true;
    const HotkeyIds current = table.ids;
    fields.reset();
    release_ids(current, record.new_ids);
    return kFailed;
  }
  // Not pending: fine only when this very change is already in force.
  if (table.epoch != record.epoch && table.ids == record.new_ids) return {};
  return kFailed;
}

void HotkeyTable::release_ids(const HotkeyIds& first, const HotkeyIds& second) {
  for (uint32_t id : first) keys_.release(id);
  for (uint32_t id : second) keys_.release(id);
}

void HotkeyTable::release_current() {
  auto fields = fields_.try_lock_tolerant();
  if (!fields) return;
  for (uint32_t id : (*fields)->ids) keys_.release(id);
}

}  // namespace rararodar
