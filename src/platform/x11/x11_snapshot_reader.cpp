#include "platform/x11/x11_snapshot_reader.h"

#include "common/try.h"

#include <algorithm>

namespace rararodar {

X11SnapshotReader::X11SnapshotReader(X11ClipboardOwnership& ownership, X11OfferedReader& offered,
                                     X11FormatRegistry& registry, const std::atomic<bool>& connection_lost)
    : ownership_(ownership), offered_(offered), registry_(registry), connection_lost_(connection_lost) {}

std::expected<X11ClipboardSnapshot, ClipboardSystemError> X11SnapshotReader::look() {
  auto owner = ownership_.owner_state();
  if (!owner || connection_lost_.load()) return std::unexpected(ClipboardSystemError::Unavailable);
  X11ClipboardSnapshot snapshot;
  if (owner->own) {
    snapshot.own = true;
    snapshot.offered.formats = std::move(owner->own_formats);
    return snapshot;
  }
  if (owner->owner == XCB_WINDOW_NONE) return snapshot;
  return offered_.read_offer();
}

X11ClipboardSnapshot X11SnapshotReader::kept(std::shared_ptr<const X11KeptChange> change) {
  X11ClipboardSnapshot snapshot;
  snapshot.offered = offered_formats(change->target_names, registry_);
  snapshot.targets_error = change->targets_error;
  snapshot.kept = std::move(change);
  return snapshot;
}

std::expected<std::vector<std::byte>, ClipboardSystemError> X11SnapshotReader::read_format(
    X11ClipboardSnapshot& snapshot, ClipboardFormat format, std::uint64_t max_bytes) {
  if (std::ranges::find(snapshot.offered.formats, format) == snapshot.offered.formats.end()) {
    return std::unexpected(ClipboardSystemError::NotOffered);
  }
  if (snapshot.own) {
    auto own = RARARODAR_TRY(ownership_.own_bytes(format));
    if (own->size() > max_bytes) return std::unexpected(ClipboardSystemError::TooLarge);
    return to_bytes(*own);
  }
  if (snapshot.kept) return kept_format_bytes(*snapshot.kept, snapshot.offered.candidates.at(format), max_bytes);
  // An owner that let one read time out is not asked again while the clipboard stays open: a reader that
  // walks through every format would otherwise wait out the timeout once per format.
  if (snapshot.owner_silent) return std::unexpected(ClipboardSystemError::TimedOut);
  // Nor is a format that was too large for a maximum at least this large: its transfer is long for nothing.
  if (auto known = snapshot.too_large_for.find(format);
      known != snapshot.too_large_for.end() && max_bytes <= known->second) {
    return std::unexpected(ClipboardSystemError::TooLarge);
  }
  auto read = offered_.read_format(snapshot, format, max_bytes);
  if (!read && read.error() == ClipboardSystemError::TooLarge) {
    snapshot.too_large_for[format] = std::max(snapshot.too_large_for[format], max_bytes);
  }
  return read;
}

}  // namespace rararodar
