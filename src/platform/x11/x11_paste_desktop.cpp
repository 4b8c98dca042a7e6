/*
 * Finds the active window, brings a window to the front and sends Ctrl+V, all over one X
 * connection that the desktop object owns. Windows are described from their properties; activation
 * is a request to the window manager, followed by polling until the root window names the target.
 * The keys go through the XTEST extension to whatever has the focus, so activate() has to succeed
 * first when a given window is meant. The free functions read a process's start time, check for a
 * window manager and open the desktop.
 */
#include "platform/x11/x11_paste_desktop.h"

#include "platform/x11/x11_connection.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace rararodar {
namespace {

constexpr xcb_keysym_t KEYSYM_CONTROL_L = 0xffe3;
constexpr xcb_keysym_t KEYSYM_LOWER_V = 0x0076;
// The window manager gets this long to hand the focus over.
constexpr auto ACTIVATION_WAIT = std::chrono::milliseconds(1000);
constexpr auto ACTIVATION_POLL = std::chrono::milliseconds(10);

// xcb hands out replies and errors from malloc, so they are released with free() and not delete.
struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

class X11PasteDesktop final : public PasteDesktop {
 public:
  // Takes over `connection`, which the destructor closes. The atoms are looked up once and serve
  // the later calls; one that fails stays XCB_ATOM_NONE, and reads of its property then give
  // nothing.
  X11PasteDesktop(xcb_connection_t* connection, xcb_window_t root)
      : connection_(connection), root_(root), key_symbols_(xcb_key_symbols_alloc(connection)) {
    active_window_atom_ = intern("_NET_ACTIVE_WINDOW");
    pid_atom_ = intern("_NET_WM_PID");
  }
  ~X11PasteDesktop() override {
    if (key_symbols_) xcb_key_symbols_free(key_symbols_);
    xcb_disconnect(connection_);
  }
  X11PasteDesktop(const X11PasteDesktop&) = delete;
  X11PasteDesktop& operator=(const X11PasteDesktop&) = delete;

  std::optional<DesktopWindow> active_window() override {
    auto window = read_window_property(root_, active_window_atom_);
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
    return describe_window(*window);
  }

  // Many toolkits set no _NET_WM_PID, and a remote client's names a process of another machine: such a
  // window is still pasted into, known by its id alone (no owner) for as long as it exists.
  std::optional<DesktopWindow> describe_window(std::uint64_t window) override {
    const auto id = static_cast<xcb_window_t>(window);
    if (!window_exists(id)) return std::nullopt;
    auto pid = read_cardinal_property(id, pid_atom_);
    // A process id can be used again after its process ends; the start time beside it tells the
    // two apart. An id of 0, or one without a readable start time, gives no owner.
    auto start = pid && *pid != 0 ? process_start_ticks(static_cast<std::int32_t>(*pid)) : std::nullopt;
    if (!start) return DesktopWindow{window, 0, 0};
    return DesktopWindow{window, static_cast<std::int32_t>(*pid), *start};
  }

  bool activate(std::uint64_t window) override {
    const auto target = static_cast<xcb_window_t>(window);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = active_window_atom_;
    message.data.data32[0] = 2;  // asked for by the user, so focus-stealing rules let it through
    message.data.data32[1] = XCB_CURRENT_TIME;
    // The window manager listens on the root window with these masks; the message asks it to move
    // the focus rather than taking it.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    const auto deadline = std::chrono::steady_clock::now() + ACTIVATION_WAIT;
    while (std::chrono::steady_clock::now() < deadline) {
      // Looked at before the first sleep, so a window that is already active returns without
      // delay.
      auto active = read_window_property(root_, active_window_atom_);
      // A root window without the property ends the wait at once: nothing there reports the focus.
      if (!active) return false;
      if (*active == target) return true;
      std::this_thread::sleep_for(ACTIVATION_POLL);
    }
    return false;
  }

  bool send_paste_keys() override {
    if (!key_symbols_) return false;
    // Both key codes are found before a key is pressed, so a layout without one of them sends
    // nothing.
    auto control = first_keycode(KEYSYM_CONTROL_L);
    auto v = first_keycode(KEYSYM_LOWER_V);
    if (!control || !v) return false;
    // Control goes down first and up last, so that V is pressed and released while it is held.
    const std::pair<std::uint8_t, xcb_keycode_t> steps[] = {
        {XCB_KEY_PRESS, *control}, {XCB_KEY_PRESS, *v}, {XCB_KEY_RELEASE, *v}, {XCB_KEY_RELEASE, *control}};
    for (auto [type, code] : steps) {
      auto cookie = xcb_test_fake_input_checked(connection_, type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
      if (Reply<xcb_generic_error_t> error{xcb_request_check(connection_, cookie)}) return false;
    }
    // A lost connection also gives no error from xcb_request_check(), so it is asked about
    // separately.
    return xcb_connection_has_error(connection_) == 0;
  }

 private:
  xcb_atom_t intern(const char* name) {
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection_, cookie, nullptr)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  bool window_exists(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply{
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr)};
    return reply != nullptr;
  }

  std::optional<std::uint32_t> read_32bit_property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    // The length 1 counts units of 32 bits, so one value of 4 bytes is asked for.
    auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, 1);
    Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, cookie, nullptr)};
    // A missing property has format 0. One of another type keeps its format but comes without a
    // value, so the length check turns it away.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  }
  std::optional<std::uint32_t> read_window_property(xcb_window_t window, xcb_atom_t property) {
    return read_32bit_property(window, property, XCB_ATOM_WINDOW);
  }
  std::optional<std::uint32_t> read_cardinal_property(xcb_window_t window, xcb_atom_t property) {
    return read_32bit_property(window, property, XCB_ATOM_CARDINAL);
  }

  std::optional<xcb_keycode_t> first_keycode(xcb_keysym_t symbol) {
    std::unique_ptr<xcb_keycode_t, FreeDeleter> codes{xcb_key_symbols_get_keycode(key_symbols_, symbol)};
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL) return std::nullopt;
    return codes.get()[0];
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_key_symbols_t* key_symbols_;
  xcb_atom_t active_window_atom_ = XCB_ATOM_NONE;
  xcb_atom_t pid_atom_ = XCB_ATOM_NONE;
};

}  // namespace

std::optional<std::uint64_t> process_start_ticks(std::int32_t process_id) {
  if (process_id <= 0) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(process_id) + "/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  // The command name may hold spaces and parentheses: the fields after it start behind the last ')'.
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  // Field 3 (state) is the first after the name; the start time is field 22.
  for (int index = 3; index <= 22; ++index) {
    if (!(fields >> field)) return std::nullopt;
  }
  std::uint64_t ticks = 0;
  // Digits only: "250" grows as 2, 25, 250, and a sign or letter gives nothing.
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    ticks = ticks * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return ticks;
}

bool x11_window_manager_running(const std::string& display_name) {
  xcb_connection_t* connection = connect_to_display(display_name);
  if (!connection) return false;
  bool owned = false;
  {
    // The window manager of screen 0 owns this selection by convention, so an owner means one is
    // running.
    static constexpr char name[] = "WM_S0";
    Reply<xcb_intern_atom_reply_t> atom{
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr)};
    if (atom) {
      Reply<xcb_get_selection_owner_reply_t> owner{
          xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)};
      owned = owner && owner->owner != XCB_WINDOW_NONE;
    }
  }
  xcb_disconnect(connection);
  return owned;
}

std::unique_ptr<PasteDesktop> open_x11_paste_desktop(const std::string& display_name) {
  int screen_number = 0;
  xcb_connection_t* connection = connect_to_display(display_name, &screen_number);
  if (!connection) return nullptr;
  // xcb owns this reply and keeps it with the connection: it must not be freed.
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
  const auto root = screen_root(connection, screen_number);
  // No desktop object owns the connection yet, so it is closed here by hand.
  if (!xtest || !xtest->present || !root) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::make_unique<X11PasteDesktop>(connection, *root);
}

}  // namespace rararodar
