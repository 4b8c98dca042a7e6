#pragma once

// What the opened clipboard holds and the bytes of its formats: our own content, a change kept for a late
// reader, or what the current owner offers. Any thread but the loop's.

#include "platform/clipboard_system.h"
#include "platform/x11/x11_clipboard_ownership.h"
#include "platform/x11/x11_clipboard_session.h"
#include "platform/x11/x11_format_registry.h"
#include "platform/x11/x11_kept_changes.h"
#include "platform/x11/x11_offered_reader.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

namespace rararodar {

class X11SnapshotReader {
 public:
  X11SnapshotReader(X11ClipboardOwnership& ownership, X11OfferedReader& offered, X11FormatRegistry& registry,
                    const std::atomic<bool>& connection_lost);

  // The content as it is now.
  [[nodiscard]] std::expected<X11ClipboardSnapshot, ClipboardSystemError> look();
  // The content of a kept change.
  X11ClipboardSnapshot kept(std::shared_ptr<const X11KeptChange> change);
  [[nodiscard]] std::expected<std::vector<std::byte>, ClipboardSystemError> read_format(X11ClipboardSnapshot& snapshot,
                                                                          ClipboardFormat format,
                                                                          std::uint64_t max_bytes);

 private:
  X11ClipboardOwnership& ownership_;
  X11OfferedReader& offered_;
  X11FormatRegistry& registry_;
  const std::atomic<bool>& connection_lost_;
};

}  // namespace rararodar
