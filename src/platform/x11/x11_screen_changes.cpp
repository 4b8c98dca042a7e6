/*
 * Records when the X server reports drawing or newly mapped windows, and answers timing questions
 * from that record. `watch` sets up the damage reports and hands the connection to a `State`,
 * whose reader thread stamps the events as they arrive and appends them to `changes` and `maps`
 * under the mutex. The timed queries run on the caller's thread and poll those lists until
 * something matches or their limit passes; geometry and pixels are asked of the server directly
 * over the same connection. The lists only grow, so a query may look back to a `since` before its
 * own call.
 */
#include "platform/x11/x11_screen_changes.h"

#include "platform/x11/x11_connection.h"

#include <sys/socket.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rararodar {
namespace {

// The few requests of the damage extension, sent as its wire protocol has them: no client library is needed.
xcb_extension_t damage_extension = {"DAMAGE", 0};
constexpr uint8_t kQueryVersion = 0;
constexpr uint8_t kCreate = 1;
constexpr uint8_t kReportRawRectangles = 0;

struct QueryVersionRequest {
  uint8_t major_opcode, minor_opcode;
  uint16_t length;
  uint32_t client_major, client_minor;
};

struct CreateRequest {
  uint8_t major_opcode, minor_opcode;
  uint16_t length;
  uint32_t damage, drawable;
  uint8_t level, pad[3];
};

// Laid out as the 32 bytes of the event on the wire, so the reader can cast a received event to
// it; a changed field size or order would shift every field after it.
struct NotifyEvent {
  uint8_t response_type, level;
  uint16_t sequence;
  uint32_t drawable, damage, timestamp;
  int16_t x, y;
  uint16_t width, height;
  int16_t geometry_x, geometry_y;
  uint16_t geometry_width, geometry_height;
};

// xcb fills in the opcode and length fields, which is why callers leave them zero. It also uses
// the two iovec entries in front of the one it is given, hence three entries with the request in
// the last. With a reply expected, an error goes to whoever waits for that reply; otherwise it
// arrives as an event, which the reader frees unread.
template <typename Request>
unsigned send(xcb_connection_t* connection, Request& request, uint8_t opcode, bool has_reply) {
  const xcb_protocol_request_t protocol = {1, &damage_extension, opcode, has_reply ? uint8_t{0} : uint8_t{1}};
  iovec parts[3];
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  return xcb_send_request(connection, has_reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &protocol);
}

}  // namespace

struct X11ScreenChanges::State {
  struct Change {
    Clock::time_point at;
    int16_t x, y;
    uint16_t width, height;
  };

  State(xcb_connection_t* connection, uint8_t damage_event)
      : connection(connection), damage_event(damage_event), reader([this] { read_changes(); }) {}
  ~State() {
    // Shutting the connection down ends the reader's wait.
    ::shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR);
    // The join must come before the disconnect, since the reader still uses the connection until
    // its wait returns null.
    reader.join();
    xcb_disconnect(connection);
  }

  void read_changes() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
      // Stamped before the lock is taken, so waiting for a query to release the mutex does not
      // make the change look later.
      const auto now = Clock::now();
      // The top bit only marks events sent by another client, so it is masked off before the type
      // is compared.
      if ((event->response_type & 0x7f) == damage_event) {
        const auto* notify = reinterpret_cast<const NotifyEvent*>(event);
        const std::lock_guard lock(mutex);
        changes.push_back({now, notify->x, notify->y, notify->width, notify->height});
      } else if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        const std::lock_guard lock(mutex);
        maps.push_back({now, notify->window});
      }
      std::free(event);
    }
  }

  // Both rectangles exclude their right and bottom edges. For an area from 100 to 300 across, a
  // change at x 90 of width 10 ends at 100 and does not touch it; width 11 does. Empty changes
  // never touch.
  template <typename Area>
  static bool touches(const Change& change, const Area& area) {
    return change.width != 0 && change.height != 0 && change.x < area.right && change.x + change.width > area.left &&
           change.y < area.bottom && change.y + change.height > area.top;
  }

  xcb_connection_t* connection;
  xcb_window_t root = XCB_WINDOW_NONE;
  uint8_t damage_event;
  std::mutex mutex;
  std::vector<Change> changes;
  std::vector<Map> maps;
  // Declared last because members are built in this order: the thread starts in the constructor
  // and uses the mutex and both lists at once.
  std::thread reader;
};

std::unique_ptr<X11ScreenChanges> X11ScreenChanges::watch() {
  int screen_number = 0;
  xcb_connection_t* connection = connect_to_display("", &screen_number);
  if (connection == nullptr) return nullptr;
  // This data belongs to the connection and must not be freed, unlike the replies below.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &damage_extension);
  if (extension == nullptr || extension->present == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  // The server answers damage requests only once the client said which version it speaks.
  QueryVersionRequest version{0, 0, 0, 1, 1};
  xcb_generic_error_t* error = nullptr;
  void* reply = xcb_wait_for_reply(connection, send(connection, version, kQueryVersion, true), &error);
  std::free(error);
  if (reply == nullptr) {
    xcb_disconnect(connection);
    return nullptr;
  }
  std::free(reply);
  const auto root = screen_root(connection, screen_number);
  if (!root) {
    xcb_disconnect(connection);
    return nullptr;
  }
  // Damage on the root window reports drawing into every window on the screen, and its substructure the
  // windows mapped on it.
  CreateRequest create{0, 0, 0, xcb_generate_id(connection), *root, kReportRawRectangles, {}};
  send(connection, create, kCreate, false);
  const uint32_t root_events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, *root, XCB_CW_EVENT_MASK, &root_events);
  xcb_flush(connection);
  // From here `State` owns the connection, so the failure paths above disconnect it themselves.
  // The reader may already be running when `root` is set below, which is fine as it does not read
  // that field.
  auto state = std::make_unique<State>(connection, extension->first_event);
  state->root = *root;
  return std::unique_ptr<X11ScreenChanges>(new X11ScreenChanges(std::move(state)));
}

X11ScreenChanges::X11ScreenChanges(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11ScreenChanges::~X11ScreenChanges() = default;

namespace {

struct ScreenArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Where `window` lies on the screen now; nothing when it is not on it.
std::optional<ScreenArea> area_of(xcb_connection_t* connection, uint32_t window) {
  auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  const xcb_window_t root = geometry != nullptr ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
  // The geometry's own position is relative to the parent, which may be a window manager's frame,
  // so the window's corner is translated to the root instead.
  auto* place = geometry != nullptr
                    ? xcb_translate_coordinates_reply(connection,
                                                      xcb_translate_coordinates(connection, window, root, 0, 0),
                                                      nullptr)
                    : nullptr;
  if (place == nullptr) {
    std::free(geometry);
    return std::nullopt;
  }
  const ScreenArea area{place->dst_x, place->dst_y, place->dst_x + geometry->width, place->dst_y + geometry->height};
  std::free(place);
  std::free(geometry);
  return area;
}

}  // namespace

std::optional<X11ScreenChanges::WindowArea> X11ScreenChanges::window_area(uint32_t window) {
  const auto area = area_of(state_->connection, window);
  if (!area) return std::nullopt;
  return WindowArea{area->left, area->top, area->right - area->left, area->bottom - area->top};
}

// The window's area is taken once, so a move during the wait is not followed. The time returned is
// the reader's stamp, so the polling interval does not blur it.
std::optional<X11ScreenChanges::Clock::time_point> X11ScreenChanges::first_change_in(
    uint32_t window, Clock::time_point since, std::chrono::milliseconds limit) {
  const auto area = area_of(state_->connection, window);
  if (!area) return std::nullopt;
  const auto deadline = Clock::now() + limit;
  // `checked` outlives each round, so a change is tested once however long the wait lasts.
  for (size_t checked = 0;;) {
    {
      const std::lock_guard lock(state_->mutex);
      for (; checked < state_->changes.size(); ++checked) {
        if (state_->changes[checked].at >= since && state_->touches(state_->changes[checked], *area)) {
          return state_->changes[checked].at;
        }
      }
    }
    // Tested after the scan, so even a zero limit looks once through what is already recorded.
    if (Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// With `quiet` at 100 ms and changes at 0, 40 and 200 ms, the result is 40: the next change came
// 160 ms later, and the one at 200 no longer matters. Without any change after `since` it waits
// out the limit and returns nothing.
std::optional<X11ScreenChanges::Clock::time_point> X11ScreenChanges::settled_in(uint32_t window,
                                                                                Clock::time_point since,
                                                                                std::chrono::milliseconds quiet,
                                                                                std::chrono::milliseconds limit) {
  const auto area = area_of(state_->connection, window);
  if (!area) return std::nullopt;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto now = Clock::now();
    {
      // The first change inside the area that the next one follows only after `quiet`, or not yet.
      const std::lock_guard lock(state_->mutex);
      std::optional<Clock::time_point> last;
      for (const auto& change : state_->changes) {
        if (change.at < since || !state_->touches(change, *area)) continue;
        if (last && change.at - *last >= quiet) return last;
        last = change.at;
      }
      // A change recorded after `now` was read gives a negative gap and so counts as not yet
      // quiet.
      if (last && now - *last >= quiet) return last;
    }
    if (now > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// New maps are copied out under the lock and measured after it is released, because each
// measurement is a round trip to the server and would otherwise hold up the reader's stamps. A
// window is measured once; one that grows to the wanted size later is not looked at again.
std::optional<X11ScreenChanges::Map> X11ScreenChanges::first_map_after(Clock::time_point since, int least_width,
                                                                       int least_height,
                                                                       std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (size_t checked = 0;;) {
    std::vector<Map> arrived;
    {
      const std::lock_guard lock(state_->mutex);
      arrived.assign(state_->maps.begin() + static_cast<std::ptrdiff_t>(checked), state_->maps.end());
      checked = state_->maps.size();
    }
    for (const Map& map : arrived) {
      if (map.at < since) continue;
      // A tooltip or menu mapped meanwhile is smaller; a window already gone has no area.
      const auto area = area_of(state_->connection, map.window);
      if (area && area->right - area->left >= least_width && area->bottom - area->top >= least_height) return map;
    }
    if (Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The bytes come in the server's own pixel layout, including any padding at the row ends. A
// rectangle reaching outside the root window is refused by the server and gives nothing.
std::optional<std::vector<uint8_t>> X11ScreenChanges::pixels_in(int x, int y, int width, int height) {
  // The root window's image holds what every window on it shows, as the user sees the screen.
  const auto cookie = xcb_get_image(state_->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, state_->root, static_cast<int16_t>(x),
                                    static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                    static_cast<uint16_t>(height), ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(state_->connection, cookie, nullptr);
  if (reply == nullptr) return std::nullopt;
  const uint8_t* data = xcb_get_image_data(reply);
  std::vector<uint8_t> pixels(data, data + xcb_get_image_data_length(reply));
  std::free(reply);
  return pixels;
}

}  // namespace rararodar
