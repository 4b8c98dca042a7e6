#pragma once

// What every way of reaching the resident program (hotkey, double press, tray, close button, second start)
// turns into: one command for the bridge thread, which alone decides what happens to the main window.

#include "common/bounded_queue.h"
#include "resident/one_slot_channel.h"
#include "settings/hotkey_slots.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace rararodar {

// Command bytes. Ready and finish drive the bridge's state machine; no sender sends them.
inline constexpr uint8_t kResidentReady = 0;
inline constexpr uint8_t kResidentShow = 1;
inline constexpr uint8_t kResidentHide = 2;
inline constexpr uint8_t kResidentExit = 3;
inline constexpr uint8_t kResidentFinish = 4;

// Page bytes of a show; a hotkey's show opens the page of its slot's number.
inline constexpr uint8_t kPageHome = 0;
inline constexpr uint8_t kPageHistory = 1;
inline constexpr uint8_t kPageSnippets = 2;
inline constexpr uint8_t kPageCommandPalette = 3;
inline constexpr uint8_t kPageSettings = 4;

// What a waiting sender of a show hears beside 0 (not shown) and 1 (shown): this start was refused and waits
// until its message to the user is read.
inline constexpr uint8_t kShowAnswerStartWaiting = 2;

// The generation of the hotkey registration: 1 when the hotkeys start, the new epoch at every committed
// change, one more when the hotkeys stop. A hotkey command from an older generation is stale.
class HotkeyGeneration {
 public:
  uint64_t current() const { return value_.load(); }
  void set(uint64_t value) { value_.store(value); }
  void advance() { value_.fetch_add(1); }

 private:
  std::atomic<uint64_t> value_{0};
};

struct ResidentCommand {
  std::optional<uint64_t> generation;      // only for hotkeys and double presses
  std::optional<OneSlotSender<uint8_t>> reply;  // only when the sender waits for the outcome
  uint8_t from_hotkey = 0;
  uint8_t command = kResidentShow;
  uint8_t page = kPageHome;
};

ResidentCommand hotkey_show_command(uint64_t generation, HotkeySlot slot);
ResidentCommand plain_resident_command(uint8_t command, uint8_t page = kPageHome);

// True for a command without generation, else only for one of the current generation.
bool resident_command_is_current(const ResidentCommand& command, const HotkeyGeneration& generation);
// Answers the sender when it waits (a gone sender is ignored) and drops the reply channel.
void ack_resident_command(ResidentCommand& command, uint8_t answer);

namespace detail {
using ResidentCommandQueue = BoundedQueue<ResidentCommand>;
// Closes the queue for the receiver when the last sender copy goes.
struct ResidentSenderLife {
  explicit ResidentSenderLife(std::shared_ptr<ResidentCommandQueue> q) : queue(std::move(q)) {}
  ~ResidentSenderLife() { queue->close_senders(); }
  std::shared_ptr<ResidentCommandQueue> queue;
};
}  // namespace detail

// Copies share one channel; the receiver ends once every copy is gone.
class ResidentCommandSender {
 public:
  // False when the bridge is gone or the channel is full: the command is dropped, no sender ever waits.
  bool send(ResidentCommand command) const;

 private:
  friend std::pair<ResidentCommandSender, class ResidentCommandReceiver> make_resident_command_channel();
  explicit ResidentCommandSender(std::shared_ptr<detail::ResidentSenderLife> life) : life_(std::move(life)) {}
  std::shared_ptr<detail::ResidentSenderLife> life_;
};

class ResidentCommandReceiver {
 public:
  ResidentCommandReceiver(ResidentCommandReceiver&&) noexcept = default;
  ResidentCommandReceiver& operator=(ResidentCommandReceiver&&) noexcept = default;
  ~ResidentCommandReceiver();

  // The next command; nothing once every sender is gone and nothing is left.
  std::optional<ResidentCommand> receive();
  // The next command if one is waiting.
  std::optional<ResidentCommand> try_receive();

 private:
  friend std::pair<ResidentCommandSender, ResidentCommandReceiver> make_resident_command_channel();
  explicit ResidentCommandReceiver(std::shared_ptr<detail::ResidentCommandQueue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<detail::ResidentCommandQueue> queue_;
};

std::pair<ResidentCommandSender, ResidentCommandReceiver> make_resident_command_channel();

}  // namespace rararodar
