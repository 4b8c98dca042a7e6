#pragma once

// At exit, our content handed to a running clipboard manager (SAVE_TARGETS on CLIPBOARD_MANAGER), which
// copies it from us while we wait, so the copy outlives the program.

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"
#include "platform/x11/x11_selection_server.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace rararodar {

class X11ClipboardHandoff {
 public:
  // `idle_timeout`: how long the manager may stay silent while it copies.
  X11ClipboardHandoff(X11Connection& connection, X11EventLoop& loop, X11SelectionServer& server,
                      std::chrono::milliseconds idle_timeout);

  // Any thread but the loop's: waits until the manager is done, gives up or stays silent too long. Does
  // nothing when no manager runs or we own no content.
  void hand_off();

  // ---- the loop thread ----
  // True when the event was the manager's answer.
  bool handle_selection_notify(const xcb_selection_notify_event_t& event);
  std::optional<X11Clock::time_point> next_deadline() const;
  void handle_deadlines(X11Clock::time_point now);
  void handle_connection_lost();

 private:
  struct Handoff {
    std::shared_ptr<std::promise<bool>> promise;
    X11Clock::time_point started;
  };

  bool begin(std::shared_ptr<std::promise<bool>> promise);
  X11Clock::time_point deadline() const;
  void finish(bool saved);

  X11Connection& connection_;
  X11EventLoop& loop_;
  X11SelectionServer& server_;
  std::chrono::milliseconds idle_timeout_;
  xcb_atom_t clipboard_manager_, save_targets_, save_targets_property_;
  // Loop thread only.
  std::optional<Handoff> handoff_;
};

}  // namespace rararodar
