#include "resident/resident_host.h"

#include "platform/desktop_factory.h"

namespace rararodar {

std::expected<std::unique_ptr<ResidentHost>, HotkeyGrabFailure> ResidentHost::start(
    const HotkeyConfig& config, ResidentCommandSender sender, std::shared_ptr<HotkeyGeneration> generation,
    ResidentHostOptions options) {
  if (!hotkey_config_is_valid(config)) return std::unexpected(HotkeyGrabFailure{});
  std::unique_ptr<ResidentHost> host(new ResidentHost());
  host->generation_ = generation;
  // A host that never ran has nothing to stop: its parts end with it.
  const auto fail = [&host](HotkeyGrabFailure failure) {
    host->stopped_ = true;
    return std::unexpected(failure);
  };

  auto cell = std::make_shared<DoublePressConfigCell>("double-press configuration");
  std::shared_ptr<ModifierKeyState> keys = open_modifier_key_state(options.display_name);
  if (!keys) return fail({});
  host->watcher_ = DoublePressWatcher::start(config, cell, keys, generation, sender);
  if (!host->watcher_) return fail({});

  host->thread_ = start_hotkey_thread(options.display_name, "rararodar-resident");
  if (!host->thread_) return fail({ResidentError::ResidentWindowFailed});

  ResidentHost* self = host.get();
  auto registered =
      self->thread_->call([self, &config, &sender, generation, cell]() -> std::expected<void, HotkeyGrabFailure> {
        self->table_ = std::make_unique<HotkeyTable>(self->thread_->open_grabs(), generation, cell);
        auto result = self->table_->register_initial(config);
        if (result) {
          self->thread_->receive_presses([table = self->table_.get(), sender, generation](std::uint32_t id) {
            const std::optional<HotkeySlot> slot = table->slot_for_id(id);
            if (!slot) return;  // an id of a prepared change, or of a bank just let go
            sender.send(hotkey_show_command(generation->current(), *slot));
          });
        } else {
          self->table_.reset();
          self->thread_->close_grabs();
        }
        return result;
      });
  if (!registered || !*registered) {
    self->thread_->stop();
    return fail(registered ? registered->error() : HotkeyGrabFailure{ResidentError::ResidentWindowFailed});
  }
  std::weak_ptr<HotkeyThread> thread = self->thread_;
  self->control_ = std::make_shared<ResidentControl>(
      [thread](std::function<void()> task) {
        auto running = thread.lock();
        return running && running->post(std::move(task));
      },
      *self->table_, std::make_shared<MonotonicClock>(), options.control_timings);
  return host;
}

void ResidentHost::suspend_hotkeys(bool suspended) {
  if (stopped_) return;
  if (watcher_) watcher_->set_suspended(suspended);
  // Waited for, so a later hotkey change runs on what this leaves.
  (void)thread_->call([this, suspended] {
    SuspendableHotkeys* grabs = thread_->grabs();
    if (!grabs) return false;
    if (suspended) {
      grabs->suspend();
      return true;
    }
    return grabs->resume();
  });
}

ResidentResult ResidentHost::stop() {
  if (stopped_) return std::unexpected(ResidentError::ResidentWindowFailed);
  stopped_ = true;
  generation_->advance();
  watcher_.reset();
  const bool ran = thread_->call([this] {
    thread_->receive_presses(nullptr);
    table_->release_current();
    thread_->close_grabs();
    return true;
  }).has_value();
  thread_->stop();
  if (!ran || thread_->connection_lost()) return std::unexpected(ResidentError::ResidentWindowFailed);
  return {};
}

ResidentHost::~ResidentHost() {
  if (!stopped_) (void)stop();
}

}  // namespace rararodar
