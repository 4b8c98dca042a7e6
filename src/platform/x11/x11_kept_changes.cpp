#include "platform/x11/x11_kept_changes.h"

#include <algorithm>

namespace rararodar {

namespace {

// A start reads its history before its capture reads the clipboard, seconds for a large one: a copy every 20 ms
// meanwhile is well over a hundred changes. As many are kept as the capture's own queue holds; the bytes below
// bound what they take.
constexpr std::size_t max_kept_changes = 4096;
constexpr std::uint64_t max_kept_target_bytes = 24 << 20;
constexpr std::uint64_t max_kept_bytes = 64 << 20;
constexpr std::string_view targets_target = "TARGETS";
// Asked for together with the targets, before they are known: most copies are text.
constexpr std::string_view likely_text_target = "UTF8_STRING";

// A refusal, an owner that stays silent or a form too large for any reader is what a later read would meet
// too; a lost connection leaves the reading to the reader.
bool is_kept_failure(const X11ReadResult& result) { return !result && result.error() != X11ReadError::ConnectionLost; }

}  // namespace

X11KeptChanges::X11KeptChanges(X11Connection& connection, X11SelectionReader& reader, xcb_atom_t selection,
                               X11FormatRegistry& registry, std::chrono::milliseconds read_timeout)
    : connection_(connection),
      reader_(reader),
      selection_(selection),
      registry_(registry),
      read_timeout_(read_timeout) {}

void X11KeptChanges::owner_changed(std::uint32_t request_sequence) {
  if (latest_) {
    std::lock_guard lock(mutex_);
    latest_->superseded_at = request_sequence;
  }
  latest_.reset();
}

void X11KeptChanges::keep(std::uint32_t sequence, xcb_window_t owner) {
  auto change = std::make_shared<X11KeptChange>();
  change->sequence = sequence;
  change->owner = owner;
  {
    std::lock_guard lock(mutex_);
    kept_.push_back(change);
    while (kept_.size() > max_kept_changes) drop_oldest();
  }
  latest_ = change;
  fetch(change, std::string(targets_target), max_targets_bytes);
  fetch(change, std::string(likely_text_target), max_kept_target_bytes);
}

void X11KeptChanges::fetch(const std::shared_ptr<X11KeptChange>& change, const std::string& target,
                           std::uint64_t max_bytes) {
  {
    std::lock_guard lock(mutex_);
    if (change->given_up || !change->asked.insert(target).second) return;
    // The next owner would answer it.
    if (change->superseded_at) {
      give_up(*change);
      return;
    }
    ++change->outstanding;
  }
  reader_.request(
      selection_, connection_.atom(target), max_bytes, read_timeout_,
      [this, change, target](X11ReadResult result) { fetch_done(change, target, std::move(result)); },
      [this, change](std::uint32_t request_sequence) {
        std::lock_guard lock(mutex_);
        if (change->superseded_at && static_cast<std::int32_t>(*change->superseded_at - request_sequence) < 0) {
          give_up(*change);
        }
      },
      change->owner);
}

void X11KeptChanges::fetch_done(const std::shared_ptr<X11KeptChange>& change, const std::string& target,
                                X11ReadResult result) {
  if (target == targets_target) {
    keep_targets(change, std::move(result));
  } else {
    std::lock_guard lock(mutex_);
    keep_form(*change, target, std::move(result));
  }
  std::lock_guard lock(mutex_);
  --change->outstanding;
  if (!change->settled && change->outstanding == 0 && change->targets_known) {
    change->settled = true;
    settled_.notify_all();
  }
}

void X11KeptChanges::keep_targets(const std::shared_ptr<X11KeptChange>& change, X11ReadResult result) {
  if (std::lock_guard lock(mutex_); change->given_up) return;
  if (!result) {
    std::lock_guard lock(mutex_);
    if (!is_kept_failure(result)) {
      give_up(*change);
    } else if (!change->given_up) {
      change->targets_error = system_error_from(result.error());
      change->targets_known = true;
    }
    return;
  }
  // Names and formats need round trips and the registry: worked out before the lock is taken.
  std::vector<std::string> names = connection_.atom_names(target_atoms(*result));
  auto wanted = forms_to_keep(names);
  {
    std::lock_guard lock(mutex_);
    if (!wanted) give_up(*change);
    if (change->given_up) return;
    change->target_names = std::move(names);
    change->targets_known = true;
  }
  for (const std::string& form : *wanted) fetch(change, form, max_kept_target_bytes);
}

// With `mutex_` held.
void X11KeptChanges::keep_form(X11KeptChange& change, const std::string& target, X11ReadResult result) {
  if (change.given_up) return;
  if (!result && !is_kept_failure(result)) {
    give_up(change);
    return;
  }
  const std::uint64_t bytes = result ? result->bytes.size() : 0;
  change.fetched.emplace(target, std::move(result));
  change.bytes += bytes;
  if (change.listed) {
    kept_bytes_ += bytes;
    while (kept_bytes_ > max_kept_bytes && !kept_.empty()) drop_oldest();
  }
}

// The targets to fetch so that a reader finds every format it reads; nothing when the change is not kept.
std::optional<std::vector<std::string>> X11KeptChanges::forms_to_keep(const std::vector<std::string>& names) {
  // A password manager's copy is never kept.
  if (std::ranges::find(names, password_manager_hint_target) != names.end()) return std::nullopt;
  const X11OfferedFormats offered = offered_formats(names, registry_);
  const auto png = registry_.register_name(png_format_name);
  auto offers = [&](ClipboardFormat format) {
    return std::ranges::find(offered.formats, format) != offered.formats.end();
  };
  std::vector<std::string> wanted;
  for (ClipboardFormat format : offered.formats) {
    if (format == CF_DIB || format == CF_DIBV5 || (png && format == *png)) return std::nullopt;
    if (format == CF_TEXT && offers(CF_UNICODETEXT)) continue;  // read only without Unicode text
    wanted.push_back(offered.candidates.at(format).front().target);
  }
  return wanted;
}

// With `mutex_` held.
void X11KeptChanges::give_up(X11KeptChange& change) {
  if (change.given_up) return;
  change.given_up = true;
  change.fetched.clear();
  if (change.listed) kept_bytes_ -= change.bytes;
  change.bytes = 0;
  change.settled = true;
  settled_.notify_all();
}

// With `mutex_` held.
void X11KeptChanges::unlist(X11KeptChange& change) {
  if (!change.listed) return;
  change.listed = false;
  kept_bytes_ -= change.bytes;
}

// With `mutex_` held.
void X11KeptChanges::drop_oldest() {
  X11KeptChange& oldest = *kept_.front();
  give_up(oldest);
  unlist(oldest);
  kept_.pop_front();
}

// With `mutex_` held.
std::deque<std::shared_ptr<X11KeptChange>>::iterator X11KeptChanges::find(std::uint32_t sequence) {
  return std::ranges::find(kept_, sequence, [](const auto& change) { return change->sequence; });
}

void X11KeptChanges::wait_until_settled(std::uint32_t sequence) {
  std::unique_lock lock(mutex_);
  auto found = find(sequence);
  if (found == kept_.end()) return;
  std::shared_ptr<X11KeptChange> change = *found;
  // Each fetch has its own timeout; the wait is bounded all the same.
  settled_.wait_for(lock, 3 * read_timeout_, [&] { return change->settled; });
}

std::shared_ptr<const X11KeptChange> X11KeptChanges::take(std::uint32_t sequence) {
  std::lock_guard lock(mutex_);
  auto found = find(sequence);
  if (found == kept_.end()) return nullptr;
  std::shared_ptr<X11KeptChange> change = *found;
  for (auto it = kept_.begin(); it != std::next(found); ++it) unlist(**it);
  kept_.erase(kept_.begin(), std::next(found));
  if (!change->settled || change->given_up) return nullptr;
  return change;
}

std::expected<std::vector<std::byte>, ClipboardSystemError> kept_format_bytes(
    const X11KeptChange& kept, const std::vector<X11FormatCandidate>& candidates, std::uint64_t max_bytes) {
  auto kept_bytes = [&kept](const X11FormatCandidate& candidate,
                           std::uint64_t limit) -> std::expected<std::string_view, X11ReadError> {
    auto found = kept.fetched.find(candidate.target);
    if (found == kept.fetched.end()) return std::unexpected(X11ReadError::Refused);  // never asked for
    if (!found->second) return std::unexpected(found->second.error());
    if (found->second->bytes.size() > limit) return std::unexpected(X11ReadError::TooLarge);
    return std::string_view(found->second->bytes);
  };
  return format_bytes_from_candidates(candidates, max_bytes, kept_bytes);
}

}  // namespace rararodar
