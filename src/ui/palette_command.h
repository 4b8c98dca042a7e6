#pragma once

#include <string>
#include <string_view>

namespace rararodar {

enum class PaletteCommandKind {
  navigate,              // `argument` is the page
  switch_theme,
  show_shortcut_help,
  start_screen_capture,
  cancel_screen_capture,
  run_transformation,    // `argument` is the transformation id (may be empty)
  copy_snippet,          // `argument` is the snippet id (may be empty)
  unknown,
};

struct PaletteCommand {
  PaletteCommandKind kind = PaletteCommandKind::unknown;
  std::string argument;
};

inline constexpr std::string_view kUnknownCommandText = "Unknown command was rejected.";

// What a palette command id asks for. Whole fixed ids first; then "transformation:" (15 bytes at
// least) and "snippet:" (8 at least), whose id is the rest after every leading copy of the prefix.
PaletteCommand parse_palette_command(std::string_view text);

}  // namespace rararodar
