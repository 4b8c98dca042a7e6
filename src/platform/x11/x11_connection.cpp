#include "platform/x11/x11_connection.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace rararodar {

namespace {

// Chunks stay well below the smallest maximum request of the core protocol (256 KiB).
constexpr std::uint32_t preferred_chunk_bytes = 256 * 1024 - 1024;
constexpr int connect_attempts = 5;
constexpr std::chrono::milliseconds connect_retry_wait{20};

bool enable_xfixes(xcb_connection_t* connection, std::uint8_t& event_base) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
  if (extension == nullptr || extension->present == 0) return false;
  event_base = extension->first_event;
  xcb_xfixes_query_version_reply_t* version =
      xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr);
  if (version == nullptr) return false;
  const bool usable = version->major_version >= 1;
  std::free(version);
  return usable;
}

}  // namespace

xcb_connection_t* connect_to_display(const std::string& display_name, int* screen_number) {
  for (int attempt = 1;; ++attempt) {
    xcb_connection_t* connection = xcb_connect(display_name.empty() ? nullptr : display_name.c_str(), screen_number);
    if (xcb_connection_has_error(connection) == 0) return connection;
    xcb_disconnect(connection);
    if (attempt == connect_attempts) return nullptr;
    std::this_thread::sleep_for(connect_retry_wait);
  }
}

std::optional<xcb_window_t> screen_root(xcb_connection_t* connection, int screen_number) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return std::nullopt;
  return screens.data->root;
}

std::expected<std::unique_ptr<X11Connection>, X11ConnectionError> X11Connection::open(const std::string& display_name) {
  std::unique_ptr<X11Connection> self(new X11Connection());
  int screen_number = 0;
  self->connection_ = connect_to_display(display_name, &screen_number);
  if (!self->connection_) return std::unexpected(X11ConnectionError::NoDisplay);
  const auto root = screen_root(self->connection_, screen_number);
  if (!root) return std::unexpected(X11ConnectionError::NoDisplay);
  self->root_ = *root;

  if (!enable_xfixes(self->connection_, self->xfixes_event_base_)) {
    return std::unexpected(X11ConnectionError::NoXFixes);
  }
  const std::uint64_t max_request_bytes =
      static_cast<std::uint64_t>(xcb_get_maximum_request_length(self->connection_)) * 4;
  self->max_chunk_bytes_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(preferred_chunk_bytes, max_request_bytes > 1024 ? max_request_bytes - 1024 : 1024));

  self->window_ = xcb_generate_id(self->connection_);
  if (xcb_generic_error_t* error = xcb_request_check(self->connection_, self->create_hidden_window(self->window_))) {
    std::free(error);
    self->window_ = XCB_WINDOW_NONE;
    return std::unexpected(X11ConnectionError::WindowCreation);
  }
  return self;
}

X11Connection::~X11Connection() {
  if (connection_ == nullptr) return;
  if (window_ != XCB_WINDOW_NONE && !broken()) {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
  }
  xcb_disconnect(connection_);
}

xcb_void_cookie_t X11Connection::create_hidden_window(xcb_window_t window) {
  // An input-only window is never drawn; properties and selection events work on it all the same.
  const std::uint32_t event_mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  return xcb_create_window_checked(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                                   XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &event_mask);
}

std::vector<xcb_window_t> X11Connection::make_hidden_windows(std::size_t count) {
  std::vector<std::pair<xcb_window_t, xcb_void_cookie_t>> asked;
  for (std::size_t i = 0; i < count; ++i) {
    const xcb_window_t window = xcb_generate_id(connection_);
    asked.emplace_back(window, create_hidden_window(window));
  }
  std::vector<xcb_window_t> made;
  for (const auto& [window, cookie] : asked) {
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
      std::free(error);
      continue;
    }
    made.push_back(window);
  }
  return made;
}

int X11Connection::file_descriptor() const { return xcb_get_file_descriptor(connection_); }

bool X11Connection::broken() const { return xcb_connection_has_error(connection_) != 0; }

xcb_atom_t X11Connection::atom(std::string_view name) {
  std::string key(name);
  if (auto found = atoms_.find(key); found != atoms_.end()) return found->second;
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  atoms_.emplace(key, atom);
  names_.emplace(atom, std::move(key));
  return atom;
}

xcb_window_t X11Connection::selection_owner(xcb_atom_t selection) {
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr);
  if (reply == nullptr) return XCB_WINDOW_NONE;
  const xcb_window_t owner = reply->owner;
  std::free(reply);
  return owner;
}

std::optional<std::string> X11Connection::atom_name(xcb_atom_t atom) {
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  if (auto found = names_.find(atom); found != names_.end()) return found->second;
  xcb_get_atom_name_reply_t* reply =
      xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr);
  if (reply == nullptr) return std::nullopt;
  std::string name(xcb_get_atom_name_name(reply), static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
  std::free(reply);
  names_.emplace(atom, name);
  atoms_.emplace(name, atom);
  return name;
}

std::vector<std::string> X11Connection::atom_names(const std::vector<xcb_atom_t>& atoms) {
  // Send every lookup before waiting for the first answer: one round trip instead of one per atom.
  std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
  for (xcb_atom_t atom : atoms) {
    if (atom != XCB_ATOM_NONE && !names_.contains(atom)) asked.emplace_back(atom, xcb_get_atom_name(connection_, atom));
  }
  for (const auto& [atom, cookie] : asked) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(connection_, cookie, nullptr);
    if (reply == nullptr) continue;
    std::string name(xcb_get_atom_name_name(reply), static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
    atoms_.emplace(name, atom);
    names_.emplace(atom, std::move(name));
  }
  std::vector<std::string> names;
  for (xcb_atom_t atom : atoms) {
    if (auto found = names_.find(atom); found != names_.end()) names.push_back(found->second);
  }
  return names;
}

void X11Connection::watch_selection_owner(xcb_atom_t selection) {
  xcb_xfixes_select_selection_input(connection_, window_, selection,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  xcb_flush(connection_);
}

}  // namespace rararodar
