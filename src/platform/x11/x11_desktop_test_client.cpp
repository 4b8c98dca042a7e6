#include "platform/x11/x11_desktop_test_client.h"

#include "platform/global_hotkeys.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_global_hotkeys.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace rararodar {

struct X11DesktopTestClient::State {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  xcb_key_symbols_t* symbols = nullptr;

  xcb_keycode_t keycode(xcb_keysym_t keysym) const {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
  }
  xcb_atom_t atom(std::string_view name) const {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  }
  void sync() const { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
};

namespace {

uint16_t x_modifiers(uint32_t modifiers, X11DesktopTestClient::LockKey lock) {
  uint16_t mask = 0;
  if (modifiers & kModAlt) mask |= XCB_MOD_MASK_1;
  if (modifiers & kModControl) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & kModShift) mask |= XCB_MOD_MASK_SHIFT;
  if (lock == X11DesktopTestClient::LockKey::CapsLock) mask |= XCB_MOD_MASK_LOCK;
  if (lock == X11DesktopTestClient::LockKey::NumLock) mask |= XCB_MOD_MASK_2;
  return mask;
}

xcb_keysym_t keysym_of(X11DesktopTestClient::ModifierKey key) {
  return key == X11DesktopTestClient::ModifierKey::LeftControl ? XK_Control_L : XK_Control_R;
}

}  // namespace

std::unique_ptr<X11DesktopTestClient> X11DesktopTestClient::open() {
  auto state = std::make_unique<State>();
  state->connection = connect_to_display("");
  if (!state->connection) return nullptr;
  state->root = xcb_setup_roots_iterator(xcb_get_setup(state->connection)).data->root;
  state->symbols = xcb_key_symbols_alloc(state->connection);
  return std::unique_ptr<X11DesktopTestClient>(new X11DesktopTestClient(std::move(state)));
}

X11DesktopTestClient::X11DesktopTestClient(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11DesktopTestClient::~X11DesktopTestClient() {
  if (state_->symbols) xcb_key_symbols_free(state_->symbols);
  xcb_disconnect(state_->connection);
}

bool X11DesktopTestClient::grab_key(uint32_t modifiers, uint32_t virtual_key, LockKey lock) {
  const auto keysym = keysym_for_virtual_key(virtual_key);
  if (!keysym) return false;
  auto cookie = xcb_grab_key_checked(state_->connection, 1, state_->root, x_modifiers(modifiers, lock),
                                     state_->keycode(*keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  xcb_generic_error_t* error = xcb_request_check(state_->connection, cookie);
  const bool granted = error == nullptr;
  std::free(error);
  return granted;
}

void X11DesktopTestClient::ungrab_key(uint32_t modifiers, uint32_t virtual_key, LockKey lock) {
  const auto keysym = keysym_for_virtual_key(virtual_key);
  if (!keysym) return;
  xcb_ungrab_key(state_->connection, state_->keycode(*keysym), state_->root, x_modifiers(modifiers, lock));
  state_->sync();
}

void X11DesktopTestClient::press(ModifierKey key) {
  xcb_test_fake_input(state_->connection, XCB_KEY_PRESS, state_->keycode(keysym_of(key)), XCB_CURRENT_TIME,
                      state_->root, 0, 0, 0);
  state_->sync();
}

void X11DesktopTestClient::release(ModifierKey key) {
  xcb_test_fake_input(state_->connection, XCB_KEY_RELEASE, state_->keycode(keysym_of(key)), XCB_CURRENT_TIME,
                      state_->root, 0, 0, 0);
  state_->sync();
}

bool X11DesktopTestClient::tap(uint32_t modifiers, uint32_t virtual_key) {
  const auto keysym = keysym_for_virtual_key(virtual_key);
  if (!keysym) return false;
  std::vector<xcb_keycode_t> held;
  if (modifiers & kModControl) held.push_back(state_->keycode(XK_Control_L));
  if (modifiers & kModShift) held.push_back(state_->keycode(XK_Shift_L));
  if (modifiers & kModAlt) held.push_back(state_->keycode(XK_Alt_L));
  held.push_back(state_->keycode(*keysym));
  for (const xcb_keycode_t code : held) {
    xcb_test_fake_input(state_->connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, state_->root, 0, 0, 0);
  }
  for (auto code = held.rbegin(); code != held.rend(); ++code) {
    xcb_test_fake_input(state_->connection, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, state_->root, 0, 0, 0);
  }
  state_->sync();
  return true;
}

bool X11DesktopTestClient::selection_has_owner(std::string_view name) {
  const xcb_atom_t selection = state_->atom(name);
  if (selection == XCB_ATOM_NONE) return false;
  auto* owner = xcb_get_selection_owner_reply(state_->connection,
                                              xcb_get_selection_owner(state_->connection, selection), nullptr);
  const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return owned;
}

std::optional<std::pair<int, int>> X11DesktopTestClient::window_centre(uint32_t window) {
  auto* attributes = xcb_get_window_attributes_reply(state_->connection,
                                                     xcb_get_window_attributes(state_->connection, window), nullptr);
  const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  if (!viewable) return std::nullopt;
  auto* geometry = xcb_get_geometry_reply(state_->connection, xcb_get_geometry(state_->connection, window), nullptr);
  auto* place = xcb_translate_coordinates_reply(
      state_->connection, xcb_translate_coordinates(state_->connection, window, state_->root, 0, 0), nullptr);
  std::optional<std::pair<int, int>> centre;
  if (geometry && place && place->dst_x >= 0 && place->dst_y >= 0) {
    centre = std::pair{place->dst_x + geometry->width / 2, place->dst_y + geometry->height / 2};
  }
  std::free(geometry);
  std::free(place);
  return centre;
}

void X11DesktopTestClient::send_delete_window(uint32_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = state_->atom("WM_PROTOCOLS");
  message.data.data32[0] = state_->atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(state_->connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  state_->sync();
}

}  // namespace rararodar
