/*
 * Asks the selection's owner directly and blocks until the answer is in. read_offer() fills a
 * snapshot with the formats, and read_format() later reads one of them through its candidates.
 * Both go through read_target(), which hands the request to the loop thread and waits on a future,
 * so a call from the loop thread would wait for itself.
 */
#include "platform/x11/x11_offered_reader.h"

#include <algorithm>
#include <future>
#include <memory>

namespace rararodar {

namespace {

// A hint that fails to read within this limit counts as secret, like any failed read of it.
constexpr std::uint64_t max_hint_bytes = 64;

}  // namespace

X11OfferedReader::X11OfferedReader(X11Connection& connection, X11EventLoop& loop, X11SelectionReader& reader,
                                   xcb_atom_t selection, X11FormatRegistry& registry,
                                   std::chrono::milliseconds read_timeout)
    : connection_(connection),
      loop_(loop),
      reader_(reader),
      selection_(selection),
      registry_(registry),
      read_timeout_(read_timeout) {}

X11ClipboardSnapshot X11OfferedReader::read_offer() {
  X11ClipboardSnapshot snapshot;
  auto targets = read_target("TARGETS", max_targets_bytes);
  if (!targets) {
    snapshot.targets_error = system_error_from(targets.error());
    return snapshot;
  }
  std::vector<std::string> names = target_names(*targets);
  if (marked_secret(names)) return snapshot;  // a password: offered to nobody here
  snapshot.offered = offered_formats(names, registry_);
  return snapshot;
}

// `format` must be one the snapshot offers: at() throws for any other.
std::expected<std::vector<std::byte>, ClipboardSystemError> X11OfferedReader::read_format(
    X11ClipboardSnapshot& snapshot, ClipboardFormat format, std::uint64_t max_bytes) {
  // Outlives the callback, since the view returned from it points into these bytes.
  X11SelectionData delivered;
  return format_bytes_from_candidates(
      snapshot.offered.candidates.at(format), max_bytes,
      [&](const X11FormatCandidate& candidate, std::uint64_t limit) -> std::expected<std::string_view, X11ReadError> {
        auto data = read_target(candidate.target, limit);
        if (!data) {
          if (data.error() == X11ReadError::TimedOut) snapshot.owner_silent = true;
          return std::unexpected(data.error());
        }
        delivered = std::move(*data);
        return std::string_view(delivered.bytes);
      });
}

std::expected<X11SelectionData, X11ReadError> X11OfferedReader::read_target(const std::string& target,
                                                                            std::uint64_t max_bytes) {
  // Shared because a promise cannot be copied, and both callbacks capture it by copy.
  auto promise = std::make_shared<std::promise<X11ReadResult>>();
  std::future<X11ReadResult> delivered = promise->get_future();
  const bool posted = loop_.post([this, target, max_bytes, promise] {
    reader_.request(selection_, connection_.atom(target), max_bytes, read_timeout_,
                    [promise](X11ReadResult result) { promise->set_value(std::move(result)); });
  });
  // Nothing will set the promise then, and the `promise` held here would keep get() waiting for
  // good.
  if (!posted) return std::unexpected(X11ReadError::ConnectionLost);
  return delivered.get();
}

std::vector<std::string> X11OfferedReader::target_names(const X11SelectionData& targets) {
  // Names are looked up on the loop thread; without a result the list is empty, and so is the
  // offer.
  auto names = loop_.call([this, atoms = target_atoms(targets)] { return connection_.atom_names(atoms); });
  return names.value_or(std::vector<std::string>{});
}

// A password manager's hint that cannot be read counts as set: a secret must never be kept by mistake.
bool X11OfferedReader::marked_secret(const std::vector<std::string>& names) {
  if (std::ranges::find(names, password_manager_hint_target) == names.end()) return false;
  auto hint = read_target(std::string(password_manager_hint_target), max_hint_bytes);
  if (!hint) return true;
  // Trailing NULs do not count: "secret" followed by one NUL, 7 bytes, is cut to 6 and matches.
  std::string_view value = hint->bytes;
  while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
  return value == "secret";
}

}  // namespace rararodar
