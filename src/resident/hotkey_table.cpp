#include "resident/hotkey_table.h"

namespace rararodar {

namespace {

bool is_combination(const HotkeyTrigger& trigger) { return trigger.kind == HotkeyTriggerKind::Combination; }

bool same_registration(const HotkeyTrigger& a, const HotkeyTrigger& b) {
  if (is_combination(a) && is_combination(b)) return a.modifiers == b.modifiers && a.virtual_key == b.virtual_key;
  return !is_combination(a) && !is_combination(b);
}

uint32_t other_bank_id(uint32_t id, size_t slot) {
  return id < kHotkeyBankB ? kHotkeyBankB + static_cast<uint32_t>(slot) : kHotkeyBankA + static_cast<uint32_t>(slot);
}

ResidentError registration_error(HotkeyGrabError error) {
  return error == HotkeyGrabError::AlreadyGrabbed ? ResidentError::HotkeyAlreadyRegistered
                                                   : ResidentError::HotkeyRegistrationFailed;
}

bool changed(uint8_t mask, size_t slot) { return (mask & (1u << slot)) != 0; }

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
  return {parse_double_tap_trigger(settings.ui_hot_key), parse_double_tap_trigger(settings.ui_hot_key2),
          parse_double_tap_trigger(settings.snippet_hot_key), parse_double_tap_trigger(settings.command_palette_hot_key)};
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

std::expected<void, HotkeyStartFailure> HotkeyTable::register_initial(const HotkeyConfig& config) {
  uint8_t registered = 0;
  for (size_t slot = 0; slot < config.size(); ++slot) {
    if (!is_combination(config[slot])) continue;
    auto grabbed = grab(kHotkeyBankA + static_cast<uint32_t>(slot), config[slot]);
    if (!grabbed) {
      for (size_t done = 0; done < slot; ++done) {
        if (changed(registered, done)) keys_.release(kHotkeyBankA + static_cast<uint32_t>(done));
      }
      return std::unexpected(HotkeyStartFailure{grabbed.error(), static_cast<uint8_t>(slot)});
    }
    registered |= static_cast<uint8_t>(1u << slot);
  }
  auto fields = fields_.try_lock_tolerant();
  if (!fields) return std::unexpected(HotkeyStartFailure{});
  generation_->set(1);
  **fields = Fields{false, 0, config, {kHotkeyBankA, kHotkeyBankA + 1, kHotkeyBankA + 2, kHotkeyBankA + 3}, 1, false};
  return {};
}

uint8_t HotkeyTable::slot_for_id(uint32_t id) {
  auto fields = fields_.try_lock_tolerant();
  if (!fields || (*fields)->broken) return kNoSlot;
  for (size_t slot = 0; slot < (*fields)->ids.size(); ++slot) {
    if ((*fields)->ids[slot] == id) return static_cast<uint8_t>(slot);
  }
  return kNoSlot;
}

std::expected<HotkeyChangeRecord, ResidentError> HotkeyTable::prepare(const HotkeyConfig& config, uint64_t request_id) {
  auto fields = fields_.try_lock_tolerant();
  if (!fields) return std::unexpected(ResidentError::HotkeyRegistrationFailed);
  Fields& table = **fields;
  if (table.broken || table.pending || !table.config) return std::unexpected(ResidentError::HotkeyRegistrationFailed);

  HotkeyChangeRecord record{*table.config, config, request_id, table.ids, table.ids, table.epoch, 0};
  for (size_t slot = 0; slot < config.size(); ++slot) {
    if (same_registration((*table.config)[slot], config[slot])) continue;
    record.changed_mask |= static_cast<uint8_t>(1u << slot);
    record.new_ids[slot] = other_bank_id(table.ids[slot], slot);
    if (!is_combination(config[slot])) continue;
    auto grabbed = grab(record.new_ids[slot], config[slot]);
    if (!grabbed) {
      for (size_t earlier = 0; earlier < slot; ++earlier) {
        if (changed(record.changed_mask, earlier) && is_combination(config[earlier])) keys_.release(record.new_ids[earlier]);
      }
      return std::unexpected(grabbed.error());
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
  for (size_t slot = 0; slot < 4; ++slot) {
    if (!changed(record.changed_mask, slot) || !is_combination(record.old_config[slot])) continue;
    if (!keys_.release(record.old_ids[slot])) {
      release_failed = true;
      break;
    }
    released |= static_cast<uint8_t>(1u << slot);
  }
  if (release_failed) {
    bool undo_failed = false;
    for (size_t slot = 0; slot < 4; ++slot) {
      if (changed(released, slot) && !grab(record.old_ids[slot], record.old_config[slot])) undo_failed = true;
      if (changed(record.changed_mask, slot) && is_combination(record.new_config[slot]) &&
          !keys_.release(record.new_ids[slot])) {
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
    for (size_t slot = 0; slot < 4; ++slot) {
      if (!changed(record.changed_mask, slot) || record.new_ids[slot] == table.ids[slot] ||
          !is_combination(record.new_config[slot])) {
        continue;
      }
      if (!keys_.release(record.new_ids[slot])) failed = true;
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
