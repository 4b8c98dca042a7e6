#include "platform/x11/x11_update_listeners.h"

namespace rararodar {

ClipboardUpdateListenerId X11UpdateListeners::add(std::function<void(std::uint32_t)> on_update) {
  std::lock_guard lock(mutex_);
  const ClipboardUpdateListenerId id = ++last_id_;
  listeners_.emplace(id, std::move(on_update));
  return id;
}

bool X11UpdateListeners::remove(ClipboardUpdateListenerId id) {
  std::lock_guard lock(mutex_);
  return listeners_.erase(id) == 1;
}

bool X11UpdateListeners::any() {
  std::lock_guard lock(mutex_);
  return !listeners_.empty();
}

void X11UpdateListeners::notify(std::uint32_t sequence) {
  std::lock_guard lock(mutex_);
  for (auto& [id, listener] : listeners_) listener(sequence);
}

}  // namespace rararodar
