/*
 * Turns target names into clipboard formats, and the bytes delivered for a target into the bytes
 * of a format. Each format gets a list of candidate targets sorted by preference, which
 * format_bytes_from_candidates() walks until one delivers bytes that convert. Errors of reading
 * and of converting are first mapped to one system error, and that mapping decides whether the
 * walk goes on.
 */
#include "platform/x11/x11_offered_formats.h"

#include <algorithm>
#include <cstring>

namespace rararodar {

namespace {

void add_candidate(X11OfferedFormats& offered, const std::string& name, X11FormatRegistry& registry) {
  TargetMeaning meaning = classify_target(name);
  if (meaning.kind != TargetKind::Content) return;
  ClipboardFormat format = meaning.predefined_format;
  // Zero stands for a format known by name only; when its name cannot be registered, the target is
  // left out.
  if (format == 0) {
    auto registered = registry.register_name(meaning.registered_name);
    if (!registered) return;
    format = *registered;
  }
  // Several targets may give one format: it is listed once, at its first target, while each target
  // becomes a candidate.
  if (std::ranges::find(offered.formats, format) == offered.formats.end()) offered.formats.push_back(format);
  offered.candidates[format].push_back(X11FormatCandidate{name, meaning.conversion, meaning.preference});
}

}  // namespace

X11OfferedFormats offered_formats(const std::vector<std::string>& target_names, X11FormatRegistry& registry) {
  X11OfferedFormats offered;
  for (const std::string& name : targets_without_other_picture_encodings(target_names)) {
    add_candidate(offered, name, registry);
  }
  // Lowest preference first; equal ones stay in the order offered, as the sort is stable.
  for (auto& [format, candidates] : offered.candidates) {
    std::ranges::stable_sort(candidates, {}, &X11FormatCandidate::preference);
  }
  return offered;
}

std::vector<xcb_atom_t> target_atoms(const X11SelectionData& targets) {
  std::vector<xcb_atom_t> atoms(targets.bytes.size() / sizeof(xcb_atom_t));
  if (targets.format == 32 && !atoms.empty()) std::memcpy(atoms.data(), targets.bytes.data(), atoms.size() * 4);
  return atoms;
}

std::expected<std::vector<std::byte>, ClipboardSystemError> format_bytes_from_candidates(
    const std::vector<X11FormatCandidate>& candidates, std::uint64_t max_bytes, const X11CandidateBytes& delivered) {
  // Stays so when there is no candidate at all.
  ClipboardSystemError last_error = ClipboardSystemError::NotOffered;
  for (const X11FormatCandidate& candidate : candidates) {
    auto bytes = delivered(candidate, target_bytes_limit(candidate.conversion, max_bytes));
    if (!bytes) {
      last_error = system_error_from(bytes.error());
      if (last_error == ClipboardSystemError::Refused) continue;
      return std::unexpected(last_error);
    }
    // Converted before the next call of `delivered`, which may overwrite what the view points to.
    auto converted = windows_bytes_from_target(candidate.conversion, *bytes, max_bytes);
    if (converted) return to_bytes(*converted);
    last_error = system_error_from(converted.error());
    // Malformed or unsupported bytes count as Refused and let the next candidate try.
    if (last_error == ClipboardSystemError::TooLarge) return std::unexpected(last_error);
  }
  return std::unexpected(last_error);
}

ClipboardSystemError system_error_from(X11ReadError error) {
  switch (error) {
    case X11ReadError::Refused: return ClipboardSystemError::Refused;
    case X11ReadError::TimedOut: return ClipboardSystemError::TimedOut;
    case X11ReadError::TooLarge: return ClipboardSystemError::TooLarge;
    case X11ReadError::ConnectionLost: return ClipboardSystemError::Unavailable;
    // As Refused, this moves format_bytes_from_candidates() on to the next candidate instead of
    // ending it.
    case X11ReadError::OwnerGone: return ClipboardSystemError::Refused;
  }
  return ClipboardSystemError::Unavailable;
}

ClipboardSystemError system_error_from(FormatConversionError error) {
  switch (error) {
    case FormatConversionError::TooLarge: return ClipboardSystemError::TooLarge;
    case FormatConversionError::Unsupported:
    case FormatConversionError::Malformed: return ClipboardSystemError::Refused;
  }
  return ClipboardSystemError::Refused;
}

std::vector<std::byte> to_bytes(std::string_view text) {
  std::vector<std::byte> bytes(text.size());
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

}  // namespace rararodar
