#include "resident/resident_command.h"

namespace rararodar {

namespace {
// Far more than a user can queue by hand; past it commands are dropped rather than blocking a sender.
constexpr size_t kCommandCapacity = 256;
}  // namespace

static_assert(slot_index(HotkeySlot::Main) == kPageHome && slot_index(HotkeySlot::History) == kPageHistory &&
                  slot_index(HotkeySlot::Snippets) == kPageSnippets &&
                  slot_index(HotkeySlot::CommandPalette) == kPageCommandPalette,
              "a slot's show opens the page of its number");

ResidentCommand hotkey_show_command(uint64_t generation, HotkeySlot slot) {
  ResidentCommand command;
  command.generation = generation;
  command.from_hotkey = 1;
  command.command = kResidentShow;
  command.page = static_cast<uint8_t>(slot_index(slot));
  return command;
}

ResidentCommand plain_resident_command(uint8_t command_byte, uint8_t page) {
  ResidentCommand command;
  command.command = command_byte;
  command.page = page;
  return command;
}

bool resident_command_is_current(const ResidentCommand& command, const HotkeyGeneration& generation) {
  return !command.generation || *command.generation == generation.current();
}

void ack_resident_command(ResidentCommand& command, uint8_t answer) {
  if (!command.reply) return;
  command.reply->send(answer);
  command.reply.reset();
}

bool ResidentCommandSender::send(ResidentCommand command) const {
  if (!life_) return false;
  return life_->queue->try_push(std::move(command)) == detail::ResidentCommandQueue::PushResult::Pushed;
}

ResidentCommandReceiver::~ResidentCommandReceiver() {
  if (queue_) queue_->close_receiver();
}

std::optional<ResidentCommand> ResidentCommandReceiver::receive() { return queue_->pop(); }

std::optional<ResidentCommand> ResidentCommandReceiver::try_receive() { return queue_->try_pop(); }

std::pair<ResidentCommandSender, ResidentCommandReceiver> make_resident_command_channel() {
  auto queue = std::make_shared<detail::ResidentCommandQueue>(kCommandCapacity);
  return {ResidentCommandSender(std::make_shared<detail::ResidentSenderLife>(queue)), ResidentCommandReceiver(queue)};
}

}  // namespace rararodar
