#pragma once

// Reading what another program offers on the selection now: its targets, whether it marks them secret, and the
// bytes of a format, each read a request to the owner through the loop thread. Any thread but the loop's.

#include "platform/clipboard_system.h"
#include "platform/x11/x11_clipboard_session.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"
#include "platform/x11/x11_format_registry.h"
#include "platform/x11/x11_selection_reader.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace rararodar {

class X11OfferedReader {
 public:
  X11OfferedReader(X11Connection& connection, X11EventLoop& loop, X11SelectionReader& reader, xcb_atom_t selection,
                   X11FormatRegistry& registry, std::chrono::milliseconds read_timeout);

  // What the current owner offers; a password manager's copy offers nothing here.
  X11ClipboardSnapshot read_offer();
  // The bytes of `format` as the owner gives them; a read that times out marks the owner silent.
  [[nodiscard]] std::expected<std::vector<std::byte>, ClipboardSystemError> read_format(X11ClipboardSnapshot& snapshot,
                                                                          ClipboardFormat format,
                                                                          std::uint64_t max_bytes);

 private:
  [[nodiscard]] std::expected<X11SelectionData, X11ReadError> read_target(const std::string& target, std::uint64_t max_bytes);
  std::vector<std::string> target_names(const X11SelectionData& targets);
  bool marked_secret(const std::vector<std::string>& names);

  X11Connection& connection_;
  X11EventLoop& loop_;
  X11SelectionReader& reader_;
  xcb_atom_t selection_;
  X11FormatRegistry& registry_;
  std::chrono::milliseconds read_timeout_;
};

}  // namespace rararodar
