/*
 * Serves clipboard reads and writes from a list of entries guarded by one mutex. A caller opens,
 * then lists, reads, empties or sets formats, then closes, and those steps work only for the
 * thread that opened. The calls a test makes to play another program, such as place(), skip that
 * check, so they work while a reader holds the clipboard open. Counted refusals and changes are
 * armed ahead and used up by later open() and set_format() calls.
 */
#include "platform/memory/memory_clipboard_system.h"

#include <algorithm>

namespace rararodar {

// An empty opener_ compares unequal to every thread id, so a closed clipboard is held by nobody.
bool MemoryClipboardSystem::held_by_caller() const { return opener_ == std::this_thread::get_id(); }

std::uint32_t MemoryClipboardSystem::sequence_number() {
  std::lock_guard lock(mutex_);
  return sequence_;
}

std::expected<void, ClipboardSystemError> MemoryClipboardSystem::open() {
  std::lock_guard lock(mutex_);
  ++open_calls_;
  // Armed refusals are used up first, even while another thread holds the clipboard, and leave the
  // sequence number alone.
  if (refused_opens_ > 0) {
    --refused_opens_;
    return std::unexpected(ClipboardSystemError::Busy);
  }
  // A second open by the holding thread is Busy too, so opens do not nest.
  if (opener_) return std::unexpected(ClipboardSystemError::Busy);
  // Used up only by an open that succeeds: with a count of 2 and the sequence at 5, the next two
  // successful opens leave it at 6 and then 7.
  if (changing_opens_ > 0) {
    --changing_opens_;
    ++sequence_;
  }
  opener_ = std::this_thread::get_id();
  return {};
}

void MemoryClipboardSystem::close() {
  std::lock_guard lock(mutex_);
  // A close from a thread that is not the holder changes nothing, so it cannot end another
  // thread's open.
  if (held_by_caller()) opener_.reset();
}

std::expected<std::vector<ClipboardFormat>, ClipboardSystemError> MemoryClipboardSystem::enumerate_formats() {
  std::lock_guard lock(mutex_);
  if (!held_by_caller()) return std::unexpected(ClipboardSystemError::NotOpen);
  std::vector<ClipboardFormat> formats;
  formats.reserve(entries_.size());
  for (const auto& entry : entries_) formats.push_back(entry.format);
  return formats;
}

bool MemoryClipboardSystem::format_available(ClipboardFormat format) {
  std::lock_guard lock(mutex_);
  if (!held_by_caller()) return false;
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.format == format; });
}

std::expected<std::vector<std::byte>, ClipboardSystemError> MemoryClipboardSystem::read_format(
    ClipboardFormat format, std::uint64_t max_bytes) {
  std::lock_guard lock(mutex_);
  if (!held_by_caller()) return std::unexpected(ClipboardSystemError::NotOpen);
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.format == format; });
  if (found == entries_.end()) return std::unexpected(ClipboardSystemError::NotOffered);
  // Such an entry is still listed by enumerate_formats() and found by format_available(); only
  // reading it fails.
  if (!found->bytes) return std::unexpected(ClipboardSystemError::NoByteForm);
  // A size equal to max_bytes still passes.
  if (found->bytes->size() > max_bytes) return std::unexpected(ClipboardSystemError::TooLarge);
  return *found->bytes;
}

std::optional<std::string> MemoryClipboardSystem::format_name(ClipboardFormat format) {
  std::lock_guard lock(mutex_);
  for (const auto& [name, number] : registered_) {
    if (number == format) return name;
  }
  return std::nullopt;
}

std::expected<ClipboardFormat, ClipboardSystemError> MemoryClipboardSystem::register_format(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (refuse_registration_ || name.empty()) return std::unexpected(ClipboardSystemError::Unavailable);
  // A known name keeps its number, and is still found once the range of numbers is used up.
  if (auto found = registered_.find(name); found != registered_.end()) return found->second;
  if (next_registered_ > LAST_REGISTERED_CLIPBOARD_FORMAT) return std::unexpected(ClipboardSystemError::Unavailable);
  const ClipboardFormat number = next_registered_++;
  registered_.emplace(std::string(name), number);
  return number;
}

std::expected<void, ClipboardSystemError> MemoryClipboardSystem::empty() {
  std::lock_guard lock(mutex_);
  if (!held_by_caller()) return std::unexpected(ClipboardSystemError::NotOpen);
  if (refuse_empty_) return std::unexpected(ClipboardSystemError::Refused);
  entries_.clear();
  // The sets that follow do not advance the number: from 1, an empty() and two set_format() calls
  // leave it at 2.
  ++sequence_;
  sets_since_empty_ = 0;
  return {};
}

std::expected<void, ClipboardSystemError> MemoryClipboardSystem::set_format(ClipboardFormat format,
                                                                            std::vector<std::byte> bytes) {
  std::lock_guard lock(mutex_);
  if (!held_by_caller()) return std::unexpected(ClipboardSystemError::NotOpen);
  // Counted before the refusal check, so a refused set takes an index as well: with index 1 armed
  // after an empty(), the second set fails and the third goes through as index 2.
  const std::size_t index = sets_since_empty_++;
  if (refused_set_index_ == index) {
    refused_set_index_.reset();
    return std::unexpected(ClipboardSystemError::Refused);
  }
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.format == format; });
  // A format set twice keeps its first place in the enumeration order and takes the newer bytes.
  if (found != entries_.end()) {
    found->bytes = std::move(bytes);
  } else {
    entries_.push_back(Entry{format, std::move(bytes)});
  }
  return {};
}

void MemoryClipboardSystem::place(std::vector<Entry> entries) {
  std::lock_guard lock(mutex_);
  entries_ = std::move(entries);
  ++sequence_;
}

std::vector<MemoryClipboardSystem::Entry> MemoryClipboardSystem::content() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void MemoryClipboardSystem::refuse_next_opens(int count) {
  std::lock_guard lock(mutex_);
  refused_opens_ = count;
}

void MemoryClipboardSystem::change_during_next_opens(int count) {
  std::lock_guard lock(mutex_);
  changing_opens_ = count;
}

void MemoryClipboardSystem::refuse_set_format_at(std::size_t index) {
  std::lock_guard lock(mutex_);
  refused_set_index_ = index;
}

void MemoryClipboardSystem::refuse_registration(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_registration_ = refuse;
}

void MemoryClipboardSystem::refuse_empty(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_empty_ = refuse;
}

int MemoryClipboardSystem::open_calls() const {
  std::lock_guard lock(mutex_);
  return open_calls_;
}

bool MemoryClipboardSystem::is_open() const {
  std::lock_guard lock(mutex_);
  return opener_.has_value();
}

}  // namespace rararodar
