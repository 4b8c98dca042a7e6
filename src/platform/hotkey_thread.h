#pragma once

// The thread that holds the global hotkeys on a desktop connection of its own: the grabs are made, changed and
// let go on it, and each press of a grabbed combination is told on it. Other threads reach it by posting tasks.

#include "platform/global_hotkeys.h"
#include "platform/posted_call.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace rararodar {

class HotkeyThread {
 public:
  using PressReceiver = std::function<void(std::uint32_t id)>;

  virtual ~HotkeyThread() = default;

  // Queues `task` for the thread; false when it does not run.
  virtual bool post(std::function<void()> task) = 0;

  // Runs `task` on the thread and returns its result; nothing when the thread does not run. Never call it from
  // the thread itself.
  template <typename Task>
  auto call(Task&& task) -> std::optional<std::invoke_result_t<Task>> {
    return call_through_post([this](std::function<void()> posted) { return post(std::move(posted)); },
                             std::forward<Task>(task));
  }

  // On the thread only: makes the grabs of this thread's connection.
  virtual SuspendableHotkeys& open_grabs() = 0;
  // On the thread only: the grabs while they are open, nullptr before open_grabs and after close_grabs.
  virtual SuspendableHotkeys* grabs() = 0;
  // On the thread only: lets go of every grab still held.
  virtual void close_grabs() = 0;
  // On the thread only: each new press of a grabbed combination goes to `receiver` from now on, on the thread.
  // An empty receiver takes none, and presses are not followed then.
  virtual void receive_presses(PressReceiver receiver) = 0;

  // Runs the tasks already posted, then ends and joins the thread.
  virtual void stop() = 0;
  // Whether the connection broke while the thread ran.
  virtual bool connection_lost() const = 0;
};

}  // namespace rararodar
