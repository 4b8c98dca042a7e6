#pragma once

// Who is told of each clipboard change, with the change's number. Any thread; the listeners run on the thread
// that calls notify, one after the other.

#include "platform/clipboard_update_source.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace rararodar {

class X11UpdateListeners {
 public:
  ClipboardUpdateListenerId add(std::function<void(std::uint32_t sequence)> on_update);
  // After it returns true the listener is never called again.
  bool remove(ClipboardUpdateListenerId id);
  bool any();
  void notify(std::uint32_t sequence);

 private:
  std::mutex mutex_;
  std::map<ClipboardUpdateListenerId, std::function<void(std::uint32_t)>> listeners_;
  ClipboardUpdateListenerId last_id_ = 0;
};

}  // namespace rararodar
