#include "resident/resident_host.h"

#include "platform/x11/x11_global_hotkeys.h"
#include "platform/x11/x11_modifier_key_state.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"

#include <atomic>

namespace rararodar {

class ResidentEventHandler final : public X11EventHandler {
 public:
  ResidentEventHandler(ResidentCommandSender sender, std::shared_ptr<const HotkeyGeneration> generation)
      : sender_(std::move(sender)), generation_(std::move(generation)) {}

  // Set and cleared on the loop thread only.
  X11GlobalHotkeys* hotkeys = nullptr;
  HotkeyTable* table = nullptr;
  std::atomic<bool> connection_lost{false};

  void handle_event(const xcb_generic_event_t& event) override {
    if (!hotkeys || !table) return;
    const auto id = hotkeys->pressed_id(event);
    if (!id) return;
    const uint8_t slot = table->slot_for_id(*id);
    if (slot == kNoSlot) return;  // an id of a prepared change, or of a bank just let go
    sender_.send(hotkey_show_command(generation_->current(), slot));
  }
  std::optional<X11Clock::time_point> next_deadline() override { return std::nullopt; }
  void handle_deadlines(X11Clock::time_point) override {}
  void handle_connection_lost() override { connection_lost = true; }

 private:
  ResidentCommandSender sender_;
  std::shared_ptr<const HotkeyGeneration> generation_;
};

std::expected<std::unique_ptr<ResidentHost>, ResidentError> ResidentHost::start(
    const HotkeyConfig& config, ResidentCommandSender sender, std::shared_ptr<HotkeyGeneration> generation,
    ResidentHostOptions options) {
  if (!hotkey_config_is_valid(config)) return std::unexpected(ResidentError::HotkeyRegistrationFailed);
  std::unique_ptr<ResidentHost> host(new ResidentHost());
  host->generation_ = generation;
  // A host that never ran has nothing to stop: its parts end with it.
  const auto fail = [&host](ResidentError error) {
    host->stopped_ = true;
    return std::unexpected(error);
  };

  auto cell = std::make_shared<DoublePressConfigCell>("double-press configuration");
  std::shared_ptr<ModifierKeyState> keys = X11ModifierKeyState::open(options.display_name);
  if (!keys) return fail(ResidentError::HotkeyRegistrationFailed);
  host->watcher_ = DoublePressWatcher::start(config, cell, keys, generation, sender);
  if (!host->watcher_) return fail(ResidentError::HotkeyRegistrationFailed);

  auto connection = X11Connection::open(options.display_name);
  if (!connection) return fail(ResidentError::ResidentWindowFailed);
  host->connection_ = std::move(*connection);
  host->handler_ = std::make_unique<ResidentEventHandler>(sender, generation);
  host->loop_ = std::make_shared<X11EventLoop>(*host->connection_, *host->handler_);
  if (!host->loop_->start("rararodar-resident")) return fail(ResidentError::ResidentWindowFailed);

  ResidentHost* self = host.get();
  auto registered = self->loop_->call([self, &config, generation, cell]() -> std::expected<void, ResidentError> {
    self->hotkeys_ = std::make_unique<X11GlobalHotkeys>(self->connection_->raw(), self->connection_->root());
    self->table_ = std::make_unique<HotkeyTable>(*self->hotkeys_, generation, cell);
    auto result = self->table_->register_initial(config);
    if (result) {
      self->handler_->hotkeys = self->hotkeys_.get();
      self->handler_->table = self->table_.get();
    } else {
      self->table_.reset();
      self->hotkeys_.reset();
    }
    return result;
  });
  if (!registered || !*registered) {
    self->loop_->stop();
    return fail(registered ? registered->error() : ResidentError::ResidentWindowFailed);
  }
  std::weak_ptr<X11EventLoop> loop = self->loop_;
  self->control_ = std::make_shared<ResidentControl>(
      [loop](std::function<void()> task) {
        auto running = loop.lock();
        return running && running->post(std::move(task));
      },
      *self->table_, std::make_shared<MonotonicClock>(), options.control_timings);
  return host;
}

void ResidentHost::suspend_hotkeys(bool suspended) {
  if (stopped_) return;
  if (watcher_) watcher_->set_suspended(suspended);
  // Waited for, so a later hotkey change runs on what this leaves.
  (void)loop_->call([this, suspended] {
    if (!hotkeys_) return false;
    if (suspended) {
      hotkeys_->suspend();
      return true;
    }
    return hotkeys_->resume();
  });
}

uint8_t ResidentHost::stop() {
  if (stopped_) return static_cast<uint8_t>(ResidentError::ResidentWindowFailed);
  stopped_ = true;
  generation_->advance();
  watcher_.reset();
  const bool ran = loop_->call([this] {
    handler_->hotkeys = nullptr;
    handler_->table = nullptr;
    table_->release_current();
    hotkeys_.reset();
    return true;
  }).has_value();
  loop_->stop();
  if (!ran || handler_->connection_lost) return static_cast<uint8_t>(ResidentError::ResidentWindowFailed);
  return kResidentOk;
}

ResidentHost::~ResidentHost() {
  if (!stopped_) stop();
}

}  // namespace rararodar
