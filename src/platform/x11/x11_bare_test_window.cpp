/*
 * Opens a small window on its own X connection and counts the key presses that reach it. No event
 * loop runs here: requests are flushed by hand, and queued events are read only when
 * control_presses is called. The connection lasts until the destructor, while destroy removes just
 * the window.
 */
#include "platform/x11/x11_bare_test_window.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace rararodar {

struct X11BareTestWindow::State {
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = 0;
  int presses = 0;
};

std::unique_ptr<X11BareTestWindow> X11BareTestWindow::open() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect returns an object even on failure, and that object still has to be released with
  // xcb_disconnect.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->connection = connection;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  state->window = xcb_generate_id(connection);
  const uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, state->window, screen->root, 10, 10, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  xcb_map_window(connection, state->window);
  xcb_flush(connection);
  return std::unique_ptr<X11BareTestWindow>(new X11BareTestWindow(std::move(state)));
}

X11BareTestWindow::X11BareTestWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11BareTestWindow::~X11BareTestWindow() { xcb_disconnect(state_->connection); }

uint64_t X11BareTestWindow::id() const { return state_->window; }

void X11BareTestWindow::destroy() {
  xcb_destroy_window(state_->connection, state_->window);
  xcb_flush(state_->connection);
}

bool X11BareTestWindow::has_input_focus() {
  xcb_get_input_focus_reply_t* reply =
      xcb_get_input_focus_reply(state_->connection, xcb_get_input_focus(state_->connection), nullptr);
  // A missing reply counts as not focused, and free accepts the null pointer.
  const bool focused = reply != nullptr && reply->focus == state_->window;
  std::free(reply);
  return focused;
}

int X11BareTestWindow::control_presses() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(state_->connection)) {
    // The top bit marks events another client sent with SendEvent; masking it off counts those
    // too.
    if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
      const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
      // The state holds the modifiers from just before the event, so Ctrl followed by V adds one,
      // for V, not two.
      if ((press->state & XCB_MOD_MASK_CONTROL) != 0) ++state_->presses;
    }
    std::free(event);
  }
  // A running total: calls never reset it, so a test compares it with an earlier value.
  return state_->presses;
}

}  // namespace rararodar
