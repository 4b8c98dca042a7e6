/*
 * Creates the clipboard input of a script run within fixed limits and picks the run's output text
 * at its end. Snapshots are passed and returned by value, so a caller must keep the returned one.
 */
#include "macro/channel/run_snapshot.h"

namespace rararodar {
namespace {

// Counts raw bytes, not JSON-escaped ones; exactly 262144 still passes.
bool text_within(const std::string& text) {
  return text.size() <= 262144 && text.find('\0') == std::string::npos;
}

}  // namespace

std::optional<MacroRunSnapshot> new_macro_run_snapshot(std::string text, std::vector<std::string> formats,
                                                       std::optional<std::string> html,
                                                       std::vector<std::string> file_paths) {
  if (formats.size() > 4 || file_paths.size() > 1024) return std::nullopt;
  for (const auto& name : formats) {
    if (!text_within(name)) return std::nullopt;
  }
  for (const auto& path : file_paths) {
    if (!text_within(path)) return std::nullopt;
  }
  if (html && !text_within(*html)) return std::nullopt;
  MacroRunSnapshot snapshot;
  snapshot.text = std::move(text);
  snapshot.formats = std::move(formats);
  snapshot.file_paths = std::move(file_paths);
  snapshot.html = std::move(html);
  return snapshot;
}

MacroRunSnapshot new_text_input_snapshot(std::string text) {
  MacroRunSnapshot snapshot;
  // Must be tested before `text` is moved from. Empty input lists no format at all.
  if (!text.empty()) snapshot.formats.push_back("text");
  snapshot.text = std::move(text);
  return snapshot;
}

MacroRunSnapshot set_run_snapshot_image(MacroRunSnapshot snapshot, std::optional<Bgra8Image> image) {
  snapshot.image = std::move(image);
  return snapshot;
}

std::string run_output_text(MacroRunSnapshot snapshot, std::optional<std::string> script_result) {
  // A clipboard write wins over the script's result. Without a write, any result counts, even an
  // empty one; with neither, the input text comes back unchanged.
  if (snapshot.text_written) return std::move(snapshot.text);
  if (script_result) return std::move(*script_result);
  return std::move(snapshot.text);
}

}  // namespace rararodar
