#pragma once

#include "clipboard/clipboard_data.h"

#include <optional>
#include <string>
#include <vector>

namespace rararodar {

// The clipboard input of one script run as the answered host operations see and change it.
struct MacroRunSnapshot {
  std::string text;
  std::vector<std::string> formats;  // "text", "html", "image", "filepaths": at most 4, in this order
  std::vector<std::string> file_paths;
  std::optional<std::string> html;
  std::optional<Bgra8Image> image;
  bool text_written = false;  // a clipboard write replaced `text`, which is then the run's output
};

[[nodiscard]] std::optional<MacroRunSnapshot> new_macro_run_snapshot(std::string text,
                                                                     std::vector<std::string> formats,
                                                                     std::optional<std::string> html,
                                                                     std::vector<std::string> file_paths);
[[nodiscard]] MacroRunSnapshot new_text_input_snapshot(std::string text);
[[nodiscard]] MacroRunSnapshot set_run_snapshot_image(MacroRunSnapshot snapshot, std::optional<Bgra8Image> image);
[[nodiscard]] std::string run_output_text(MacroRunSnapshot snapshot, std::optional<std::string> script_result);

}  // namespace rararodar
