/*
 * Answers which of Ctrl, Shift and Alt are down: open() looks up the key codes of both keys of
 * each modifier once, and read() tests them in a fresh keymap from the server. Both go through the
 * modifiers in the same order, which is also that of the result.
 */
#include "platform/x11/x11_modifier_key_state.h"

#include "platform/x11/x11_connection.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace rararodar {

std::unique_ptr<X11ModifierKeyState> X11ModifierKeyState::open(const std::string& display_name) {
  std::unique_ptr<X11ModifierKeyState> self(new X11ModifierKeyState());
  self->connection_ = connect_to_display(display_name);
  if (!self->connection_) return nullptr;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(self->connection_);
  // Returning here destroys `self`, whose destructor closes the connection.
  if (!symbols) return nullptr;
  const std::array<std::array<xcb_keysym_t, 2>, 3> keysyms{{
      {XK_Control_L, XK_Control_R},
      {XK_Shift_L, XK_Shift_R},
      {XK_Alt_L, XK_Alt_R},
  }};
  for (size_t modifier = 0; modifier < keysyms.size(); ++modifier) {
    for (xcb_keysym_t keysym : keysyms[modifier]) {
      xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
      // The list ends with XCB_NO_SYMBOL; it is null when no key gives the symbol.
      for (xcb_keycode_t* code = codes; code && *code != XCB_NO_SYMBOL; ++code) {
        self->keycodes_[modifier].push_back(*code);
      }
      std::free(codes);
    }
  }
  xcb_key_symbols_free(symbols);
  return self;
}

X11ModifierKeyState::~X11ModifierKeyState() {
  if (connection_) xcb_disconnect(connection_);
}

std::optional<ModifierKeysDown> X11ModifierKeyState::read() {
  xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr);
  if (!reply) return std::nullopt;
  ModifierKeysDown down{};
  for (size_t modifier = 0; modifier < keycodes_.size(); ++modifier) {
    for (xcb_keycode_t code : keycodes_[modifier]) {
      // One bit for each key code: code 37 is byte 4, bit 5. Either key of a pair is enough.
      if (reply->keys[code / 8] & (1u << (code % 8))) down[modifier] = true;
    }
  }
  std::free(reply);
  return down;
}

}  // namespace rararodar
