#pragma once

// The changes by other programs that a slow reader has not opened yet: the common forms of each, fetched the
// moment the change is seen, since the owner may lose its content to the next copy any moment. Kept are the
// forms of a burst of copies, never images nor a password manager's copy; a form is fetched whole up to more
// than the program reads of text, HTML or any other form: a fetch cut short would leave a program that sends
// in chunks waiting for us, deaf to a later request.

#include "platform/clipboard_system.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_format_registry.h"
#include "platform/x11/x11_offered_formats.h"
#include "platform/x11/x11_selection_reader.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rararodar {

// One kept change. Written on the loop thread under the keeper's lock; a reader uses it once it is settled,
// when nothing writes it anymore.
struct X11KeptChange {
  std::uint32_t sequence = 0;
  xcb_window_t owner = XCB_WINDOW_NONE;
  // The number of our last request the server had taken when the next owner change happened: a fetch it
  // took later went to the next owner.
  std::optional<std::uint32_t> superseded_at;
  std::optional<ClipboardSystemError> targets_error;
  std::vector<std::string> target_names;
  std::map<std::string, X11ReadResult> fetched;
  std::set<std::string> asked;
  std::size_t outstanding = 0;
  std::uint64_t bytes = 0;
  bool targets_known = false;
  bool given_up = false;  // not kept: a reader reads the current content instead
  bool settled = false;   // given up, or every fetch answered
  bool listed = true;     // still kept, its bytes counted
};

class X11KeptChanges {
 public:
  X11KeptChanges(X11Connection& connection, X11SelectionReader& reader, xcb_atom_t selection,
                 X11FormatRegistry& registry, std::chrono::milliseconds read_timeout);

  // ---- the loop thread ----
  // The selection changed owner: the newest kept change is superseded at `request_sequence`, our last request
  // the server had taken then.
  void owner_changed(std::uint32_t request_sequence);
  // Keeps change `sequence`, whose content `owner` holds.
  void keep(std::uint32_t sequence, xcb_window_t owner);

  // ---- any other thread ----
  // Waits, bounded, until the change is settled, when it is kept.
  void wait_until_settled(std::uint32_t sequence);
  // The change if it is kept and settled. Earlier changes are let go: the reader is past them for good.
  std::shared_ptr<const X11KeptChange> take(std::uint32_t sequence);

 private:
  void fetch(const std::shared_ptr<X11KeptChange>& change, const std::string& target, std::uint64_t max_bytes);
  void fetch_done(const std::shared_ptr<X11KeptChange>& change, const std::string& target, X11ReadResult result);
  void keep_targets(const std::shared_ptr<X11KeptChange>& change, X11ReadResult result);
  void keep_form(X11KeptChange& change, const std::string& target, X11ReadResult result);
  std::optional<std::vector<std::string>> forms_to_keep(const std::vector<std::string>& names);
  void give_up(X11KeptChange& change);
  void unlist(X11KeptChange& change);
  void drop_oldest();
  std::deque<std::shared_ptr<X11KeptChange>>::iterator find(std::uint32_t sequence);

  X11Connection& connection_;
  X11SelectionReader& reader_;
  xcb_atom_t selection_;
  X11FormatRegistry& registry_;
  std::chrono::milliseconds read_timeout_;

  // The newest kept change, until the next owner change: loop thread only.
  std::shared_ptr<X11KeptChange> latest_;
  std::mutex mutex_;
  std::condition_variable settled_;
  std::deque<std::shared_ptr<X11KeptChange>> kept_;  // oldest first
  std::uint64_t kept_bytes_ = 0;
};

// The format's bytes from what was kept of its candidates' targets.
[[nodiscard]] std::expected<std::vector<std::byte>, ClipboardSystemError> kept_format_bytes(
    const X11KeptChange& kept, const std::vector<X11FormatCandidate>& candidates, std::uint64_t max_bytes);

}  // namespace rararodar
