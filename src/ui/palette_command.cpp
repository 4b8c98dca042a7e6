/*
 * Turns a command id into a kind and an argument. The text is tried against the fixed ids, then
 * the known pages, then the two prefixes that carry an id, and the first match returns. Text that
 * fits none of them ends as a default PaletteCommand, whose kind is unknown.
 */
#include "ui/palette_command.h"

#include <array>
#include <utility>

namespace rararodar {
namespace {

constexpr std::array<std::pair<std::string_view, PaletteCommandKind>, 4> kSystemCommands{{
    {"system:theme", PaletteCommandKind::switch_theme},
    {"system:shortcut-help", PaletteCommandKind::show_shortcut_help},
    {"system:screen-capture", PaletteCommandKind::start_screen_capture},
    {"system:screen-capture-cancel", PaletteCommandKind::cancel_screen_capture},
}};
constexpr std::array<std::string_view, 4> kPages{"home", "history", "snippets", "settings"};
constexpr std::string_view kNavigationPrefix = "navigation:";
constexpr std::string_view kTransformationPrefix = "transformation:";
constexpr std::string_view kSnippetPrefix = "snippet:";

// "snippet:snippet:7" gives "7" and a bare "snippet:" gives an empty id. The result is a string of
// its own, so it may outlive the viewed text.
std::string strip_repeated_prefix(std::string_view text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return std::string(text);
}

}  // namespace

PaletteCommand parse_palette_command(std::string_view text) {
  for (const auto& [id, kind] : kSystemCommands) {
    if (text == id) return {kind, {}};
  }
  // An unlisted page such as "navigation:about" does not return here; it matches neither later
  // prefix and so ends as unknown.
  if (text.starts_with(kNavigationPrefix)) {
    const std::string_view page = text.substr(kNavigationPrefix.size());
    for (const std::string_view known : kPages) {
      if (page == known) return {PaletteCommandKind::navigate, std::string(known)};
    }
  }
  if (text.size() >= kTransformationPrefix.size() && text.starts_with(kTransformationPrefix)) {
    return {PaletteCommandKind::run_transformation, strip_repeated_prefix(text, kTransformationPrefix)};
  }
  if (text.size() >= kSnippetPrefix.size() && text.starts_with(kSnippetPrefix)) {
    return {PaletteCommandKind::copy_snippet, strip_repeated_prefix(text, kSnippetPrefix)};
  }
  return {};
}

}  // namespace rararodar
