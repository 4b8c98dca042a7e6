#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "clipboard/clipboard_data.h"

namespace rararodar {

enum class OcrError : uint8_t {
  Platform = 0,           // the recognition library could not be used
  NoEngine = 1,           // no English and Japanese recognition data
  ImageTooLarge = 2,      // a side beyond what the engine takes
  RecognitionFailed = 3,  // the image could not be handed over or recognition failed
};

// Tesseract keeps coordinates in 16-bit integers.
inline constexpr uint32_t kMaxOcrImageDimension = 32767;

// English and Japanese text in the image, lines separated by line feeds. Blocks the calling thread.
[[nodiscard]] std::expected<std::string, OcrError> recognize_image_text(const Bgra8Image& image);

}  // namespace rararodar
