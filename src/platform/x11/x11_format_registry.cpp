/*
 * Keeps a two-way table under one mutex: a name's position in names_ plus the base is its number,
 * and numbers_ leads back from name to number. Entries are never removed or reordered, since that
 * would change the meaning of numbers already given out.
 */
#include "platform/x11/x11_format_registry.h"

namespace rararodar {

std::optional<std::string> X11FormatRegistry::name(ClipboardFormat format) {
  std::lock_guard lock(mutex_);
  if (format < FIRST_REGISTERED_CLIPBOARD_FORMAT) return std::nullopt;
  const std::size_t index = format - FIRST_REGISTERED_CLIPBOARD_FORMAT;
  if (index >= names_.size()) return std::nullopt;
  return names_[index];
}

std::expected<ClipboardFormat, ClipboardSystemError> X11FormatRegistry::register_name(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return std::unexpected(ClipboardSystemError::Unavailable);
  }
  std::lock_guard lock(mutex_);
  if (auto found = numbers_.find(std::string(name)); found != numbers_.end()) return found->second;
  // With two names stored, the next one gets the base plus 2. The sum is checked against the limit
  // before it is narrowed.
  const std::uint64_t number = FIRST_REGISTERED_CLIPBOARD_FORMAT + names_.size();
  if (number > LAST_REGISTERED_CLIPBOARD_FORMAT) return std::unexpected(ClipboardSystemError::Unavailable);
  names_.emplace_back(name);
  numbers_.emplace(std::string(name), static_cast<ClipboardFormat>(number));
  return static_cast<ClipboardFormat>(number);
}

}  // namespace rararodar
