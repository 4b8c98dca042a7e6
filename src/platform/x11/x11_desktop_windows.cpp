/*
 * Each query here sends one request on a private connection and blocks until its reply arrives.
 * The root properties go through root_windows, which hands the root window to window_list; a
 * failed request, a missing property or a wrong format all end as an empty list, and the callers
 * turn that into false or nullopt. Windows from map_plain_window belong to this connection.
 */
#include "platform/x11/x11_desktop_windows.h"

#include <cstdlib>

#include "platform/x11/x11_connection.h"

namespace rararodar {

namespace {

// The request counts its length in 32-bit units, so this allows 4096 window ids, or 16384 bytes; a
// longer list comes back cut to that.
constexpr std::uint32_t kMaxListedWindows = 4096;

// xcb allocates replies with malloc and leaves them to the caller, so they need free rather than
// delete. A null reply never reaches the deleter.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

std::unique_ptr<X11DesktopWindows> X11DesktopWindows::open() {
  auto connection = X11Connection::open("");
  if (!connection) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<X11DesktopWindows>(new X11DesktopWindows(std::move(*connection)));
}

X11DesktopWindows::X11DesktopWindows(std::unique_ptr<X11Connection> connection) : connection_(std::move(connection)) {}
X11DesktopWindows::~X11DesktopWindows() = default;

std::vector<std::uint32_t> X11DesktopWindows::root_windows(const char* property) {
  return window_list(connection_->root(), property);
}

std::vector<std::uint32_t> X11DesktopWindows::window_list(std::uint32_t window, const char* property) {
  xcb_connection_t* c = connection_->raw();
  Owned<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, connection_->atom(property), XCB_ATOM_WINDOW, 0, kMaxListedWindows),
          nullptr),
      &std::free);
  std::vector<std::uint32_t> windows;
  // A missing property still gives a reply, with format 0. One of another type gives no value
  // bytes, so it ends as an empty list further down.
  if (!reply || reply->format != 32) return windows;
  const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes and each id takes four: 12 bytes give three windows.
  windows.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
  return windows;
}

// The root names a check window that names itself: a window manager that exited leaves a stale root entry.
bool X11DesktopWindows::has_window_manager() {
  const auto check = root_windows("_NET_SUPPORTING_WM_CHECK");
  if (check.empty()) return false;
  const auto own = window_list(check[0], "_NET_SUPPORTING_WM_CHECK");
  // When the check window is gone, the second request fails and the list is empty, so emptiness is
  // tested before own[0] is read.
  return !own.empty() && own[0] == check[0];
}

std::optional<std::uint32_t> X11DesktopWindows::active_window() {
  const auto windows = root_windows("_NET_ACTIVE_WINDOW");
  // The property can exist and hold None while no window is active, so its presence alone is not
  // enough.
  if (windows.empty() || windows[0] == XCB_WINDOW_NONE) return std::nullopt;
  return windows[0];
}

std::optional<std::uint32_t> X11DesktopWindows::window_process(std::uint32_t window) {
  xcb_connection_t* c = connection_->raw();
  Owned<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, connection_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr),
      &std::free);
  // A property of another type returns zero value bytes; requiring exactly four rejects it before
  // the value is read.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::vector<std::uint32_t> X11DesktopWindows::stacking_order() { return root_windows("_NET_CLIENT_LIST_STACKING"); }

bool X11DesktopWindows::is_mapped(std::uint32_t window) {
  xcb_connection_t* c = connection_->raw();
  Owned<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
  // A window that no longer exists gives no reply and counts as not mapped. One that is mapped
  // under an unmapped parent counts as mapped.
  return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

std::uint32_t X11DesktopWindows::map_plain_window(std::uint16_t width, std::uint16_t height) {
  xcb_connection_t* c = connection_->raw();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  // The checked form waits for the server's verdict, so a refused window is known here, before its
  // id is handed out.
  auto created = xcb_request_check(c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, connection_->root(), 0,
                                                                0, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                                                screen->root_visual, 0, nullptr));
  if (created != nullptr) {
    std::free(created);
    return 0;
  }
  xcb_map_window(c, window);
  // xcb only buffers the map request; without the flush it could stay unsent while the caller
  // waits for the window.
  xcb_flush(c);
  return window;
}

void X11DesktopWindows::destroy_window(std::uint32_t window) {
  xcb_destroy_window(connection_->raw(), window);
  xcb_flush(connection_->raw());
}

}  // namespace rararodar
