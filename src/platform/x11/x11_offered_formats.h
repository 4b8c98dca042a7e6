#pragma once

// The formats that another program's targets stand for, each with the targets that give it in the order they
// are read, and the bytes of a format from what one of those targets delivered.

#include "platform/clipboard_system.h"
#include "platform/x11/x11_clipboard_formats.h"
#include "platform/x11/x11_format_registry.h"
#include "platform/x11/x11_selection_reader.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The most a TARGETS answer may hold.
inline constexpr std::uint64_t max_targets_bytes = 64 * 1024;

struct X11FormatCandidate {
  std::string target;
  TargetConversion conversion;
  int preference;
};

struct X11OfferedFormats {
  std::vector<ClipboardFormat> formats;  // in the order the targets offer them
  std::map<ClipboardFormat, std::vector<X11FormatCandidate>> candidates;
};

// Registers the names of formats that are not predefined.
X11OfferedFormats offered_formats(const std::vector<std::string>& target_names, X11FormatRegistry& registry);

// The atoms of a TARGETS answer.
std::vector<xcb_atom_t> target_atoms(const X11SelectionData& targets);

// The bytes a candidate's target delivered, at most `limit` of them (more is TooLarge).
using X11CandidateBytes = std::function<std::expected<std::string_view, X11ReadError>(
    const X11FormatCandidate& candidate, std::uint64_t limit)>;

// The format's bytes from the first candidate that gives them: a refused target tries the next one, any other
// error ends the read.
[[nodiscard]] std::expected<std::vector<std::byte>, ClipboardSystemError> format_bytes_from_candidates(
    const std::vector<X11FormatCandidate>& candidates, std::uint64_t max_bytes, const X11CandidateBytes& delivered);

ClipboardSystemError system_error_from(X11ReadError error);
ClipboardSystemError system_error_from(FormatConversionError error);
std::vector<std::byte> to_bytes(std::string_view text);

}  // namespace rararodar
