/*
 * Turns hotkey combinations into key grabs on the root window and recognises their presses among
 * incoming events. grab translates a key code to a keysym and then to a keycode, asks the server
 * for it and records it in grabs_ under the caller's id; pressed_id compares events with that map.
 * suspend and resume give up and retake the grabs on the server while grabs_ keeps the
 * combinations, so the methods check suspended_ before they touch the server or trust an event.
 */
#include "platform/x11/x11_global_hotkeys.h"

#include <X11/keysym.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace rararodar {

namespace {

// The core protocol's BadAccess code, which the server returns when another client already holds
// the combination.
constexpr uint8_t kBadAccess = 10;

struct NamedKeysym {
  uint32_t virtual_key;
  xcb_keysym_t keysym;
};

// Every key of the hotkey key table that is not a letter, a digit, a function key or a keypad digit.
constexpr std::array<NamedKeysym, 20> kNamedKeysyms{{
    {8, XK_BackSpace}, {9, XK_Tab},      {13, XK_Return},  {19, XK_Pause},       {20, XK_Caps_Lock},
    {27, XK_Escape},   {32, XK_space},   {33, XK_Prior},   {34, XK_Next},        {35, XK_End},
    {36, XK_Home},     {37, XK_Left},    {38, XK_Up},      {39, XK_Right},       {40, XK_Down},
    {44, XK_Print},    {45, XK_Insert},  {46, XK_Delete},  {93, XK_Menu},        {145, XK_Scroll_Lock},
}};

// pressed_id compares these same three bits. A modifier added here must join its mask too, or the
// presses of such a combination would never match.
uint16_t x_modifiers_for(uint32_t modifiers) {
  uint16_t mask = 0;
  if (modifiers & kModAlt) mask |= XCB_MOD_MASK_1;
  if (modifiers & kModControl) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & kModShift) mask |= XCB_MOD_MASK_SHIFT;
  return mask;
}

// The modifier bit that NumLock sets on this server; Mod2 when the mapping cannot be read.
uint16_t find_num_lock_mask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> num_lock(xcb_key_symbols_get_keycode(symbols, XK_Num_Lock),
                                                                &std::free);
  // The keycode list ends with XCB_NO_SYMBOL, so that value in first place means no key carries
  // NumLock.
  if (!num_lock || num_lock.get()[0] == XCB_NO_SYMBOL) return XCB_MOD_MASK_2;
  std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
  if (!mapping) return XCB_MOD_MASK_2;
  // The mapping is eight rows of per_modifier keycodes, one row for each modifier bit in order
  // from Shift to Mod5.
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
  const int per_modifier = mapping->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < per_modifier; ++i) {
      // The row number is the bit number: a match in row 4 gives 1 << 4 = 16, which is Mod2.
      if (keycodes[modifier * per_modifier + i] == num_lock.get()[0]) return static_cast<uint16_t>(1u << modifier);
    }
  }
  return XCB_MOD_MASK_2;
}

}  // namespace

// Ranges are computed and the rest is looked up. 'C' is two after 'A' and gives XK_c, in lower
// case; 116 gives XK_F1 + 4, which is F5; 0x65 gives XK_KP_5.
std::optional<xcb_keysym_t> keysym_for_virtual_key(uint32_t virtual_key) {
  if (virtual_key >= 'A' && virtual_key <= 'Z') return XK_a + (virtual_key - 'A');
  if (virtual_key >= '0' && virtual_key <= '9') return XK_0 + (virtual_key - '0');
  if (virtual_key >= 112 && virtual_key <= 135) return XK_F1 + (virtual_key - 112);
  if (virtual_key >= 0x60 && virtual_key <= 0x69) return XK_KP_0 + (virtual_key - 0x60);
  for (const auto& named : kNamedKeysyms) {
    if (named.virtual_key == virtual_key) return named.keysym;
  }
  return std::nullopt;
}

X11GlobalHotkeys::X11GlobalHotkeys(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), root_(root), symbols_(xcb_key_symbols_alloc(connection)) {
  // Without a symbol table the mask keeps its Mod2 default and every grab fails.
  if (symbols_) num_lock_mask_ = find_num_lock_mask(connection_, symbols_);
}

X11GlobalHotkeys::~X11GlobalHotkeys() {
  if (!suspended_) {
    for (const auto& [id, grab] : grabs_) ungrab(grab);
  }
  // The connection is borrowed and stays open, so the ungrab requests have to be pushed out here;
  // it must outlive this object.
  xcb_flush(connection_);
  if (symbols_) xcb_key_symbols_free(symbols_);
}

std::expected<void, HotkeyGrabError> X11GlobalHotkeys::grab(uint32_t id, uint32_t modifiers, uint32_t virtual_key) {
  if (grabs_.contains(id) || !symbols_) return std::unexpected(HotkeyGrabError::Failed);
  const auto keysym = keysym_for_virtual_key(virtual_key);
  if (!keysym) return std::unexpected(HotkeyGrabError::Failed);
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> keycodes(xcb_key_symbols_get_keycode(symbols_, *keysym),
                                                                &std::free);
  if (!keycodes || keycodes.get()[0] == XCB_NO_SYMBOL) return std::unexpected(HotkeyGrabError::Failed);
  const Grab wanted{x_modifiers_for(modifiers), keycodes.get()[0]};
  // The server lets one client grab the same combination twice, so our own ids are checked here.
  for (const auto& [other_id, other] : grabs_) {
    // Keycodes are compared rather than virtual keys, so two key codes that land on the same
    // physical key also clash.
    if (other.keycode == wanted.keycode && other.x_modifiers == wanted.x_modifiers) {
      return std::unexpected(HotkeyGrabError::AlreadyGrabbed);
    }
  }

  // The server is asked even while suspended, so a combination held by another program is refused
  // now and not only at resume.
  if (auto failure = grab_on_server(wanted)) return std::unexpected(*failure);
  // Suspended, the combination is only checked to be free; it is taken when the grabs resume.
  if (suspended_) {
    ungrab(wanted);
    xcb_flush(connection_);
  }
  grabs_.emplace(id, wanted);
  return {};
}

// Sends all four variants before waiting for any answer, so they do not each cost a round trip of
// their own. The combination counts as grabbed only when all four succeed.
std::optional<HotkeyGrabError> X11GlobalHotkeys::grab_on_server(const Grab& wanted) {
  const std::array<uint16_t, 4> lock_variants{0, XCB_MOD_MASK_LOCK, num_lock_mask_,
                                              static_cast<uint16_t>(XCB_MOD_MASK_LOCK | num_lock_mask_)};
  std::array<xcb_void_cookie_t, 4> cookies{};
  for (size_t i = 0; i < lock_variants.size(); ++i) {
    cookies[i] = xcb_grab_key_checked(connection_, 1, root_, wanted.x_modifiers | lock_variants[i], wanted.keycode,
                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  }
  std::optional<HotkeyGrabError> failure;
  for (auto cookie : cookies) {
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection_, cookie), &std::free);
    // The first error decides the result, but the loop goes on so that every cookie is checked.
    if (error && !failure) {
      failure = error->error_code == kBadAccess ? HotkeyGrabError::AlreadyGrabbed : HotkeyGrabError::Failed;
    }
  }
  if (failure) {
    // Variants that did succeed belong to us and must not stay behind.
    ungrab(wanted);
    xcb_flush(connection_);
  }
  return failure;
}

void X11GlobalHotkeys::suspend() {
  if (suspended_) return;
  suspended_ = true;
  for (auto& [id, grab] : grabs_) {
    ungrab(grab);
    // While suspended, pressed_id ignores events and would miss the release. A flag left set would
    // make the first press after resume look like a repeat.
    grab.down = false;
  }
  xcb_flush(connection_);
}

// Goes on past a refused combination and returns false at the end. The refused one stays in
// grabs_, so the next suspend and resume tries it again.
bool X11GlobalHotkeys::resume() {
  if (!suspended_) return true;
  suspended_ = false;
  bool all = true;
  for (const auto& [id, grab] : grabs_) {
    if (grab_on_server(grab)) all = false;
  }
  xcb_flush(connection_);
  return all;
}

// The variants must match those in grab_on_server, or a grab would stay behind. Ungrabbing one
// that is not held does nothing, which lets grab_on_server call this after a partial success.
void X11GlobalHotkeys::ungrab(const Grab& grab) {
  for (uint16_t variant : {uint16_t{0}, uint16_t{XCB_MOD_MASK_LOCK}, num_lock_mask_,
                           static_cast<uint16_t>(XCB_MOD_MASK_LOCK | num_lock_mask_)}) {
    xcb_ungrab_key(connection_, grab.keycode, root_, grab.x_modifiers | variant);
  }
}

bool X11GlobalHotkeys::release(uint32_t id) {
  auto found = grabs_.find(id);
  if (found == grabs_.end()) return false;
  // While suspended the server holds nothing for this entry, so only the record goes.
  if (!suspended_) ungrab(found->second);
  grabs_.erase(found);
  xcb_flush(connection_);
  return true;
}

std::optional<uint32_t> X11GlobalHotkeys::pressed_id(const xcb_generic_event_t& event) {
  if (suspended_) return std::nullopt;
  // The top bit marks events that a client sent with SendEvent; without the mask their type would
  // not match.
  const uint8_t type = event.response_type & 0x7f;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return std::nullopt;
  // Press and release events share one layout, so this view serves both.
  const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
  const uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
  // Drops Lock, NumLock and mouse buttons: Control with NumLock on Mod2 arrives as 4 + 16 = 20 and
  // is compared as 4.
  const uint16_t state = key.state & relevant;
  for (auto& [id, grab] : grabs_) {
    if (grab.keycode != key.detail) continue;
    if (type == XCB_KEY_RELEASE) {
      // The release ends the press whatever modifiers are still down.
      if (grab.down) {
        grab.down = false;
        grab.last_release = key.time;
      }
      // Several entries can share a keycode with different modifiers, so the search continues and
      // ends the press for each of them.
      continue;
    }
    if (grab.x_modifiers != state) continue;
    // The server repeats a held key as a release and a press with the same time stamp.
    const bool repeat = grab.down || (grab.last_release != 0 && grab.last_release == key.time);
    // After a release at time 5000, a press at 5000 is a repeat and one at 5080 is new. Setting
    // the flag for repeats too lets the following release record its time, so a long hold stays
    // one press.
    grab.down = true;
    if (!repeat) return id;
  }
  return std::nullopt;
}

}  // namespace rararodar
