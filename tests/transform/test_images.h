#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "clipboard/clipboard_data.h"

namespace rararodar::test {

// Any PNG file as an opaque-or-not BGRA image (converted whatever its colour type).
Bgra8Image load_png_file(const std::filesystem::path& file);
Bgra8Image solid_image(uint32_t width, uint32_t height, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha);
// Places `top` onto `base` at (left, top_row); both unpadded.
Bgra8Image paste(const Bgra8Image& base, const Bgra8Image& top, uint32_t left, uint32_t top_row);

// Runs a program by argument list; its exit status, or -1.
int run_program(const std::vector<std::string>& argv, const std::filesystem::path& stdout_file = {});
std::string read_text_file(const std::filesystem::path& file);

}  // namespace rararodar::test
