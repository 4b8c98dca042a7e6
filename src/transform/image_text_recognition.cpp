#include "transform/image_text_recognition.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "common/text_trim.h"
#include "common/utf.h"
#include "platform/engine_library.h"
#include "transform/engines/engine_entry_points.h"

namespace rararodar {
namespace {

constexpr std::string_view kOcrEngineLibrary = "librararodar_ocr_engine.so";
// Rendered screen text has no resolution of its own; this keeps the engine from guessing one.
constexpr int kAssumedPixelsPerInch = 300;

std::vector<unsigned char> to_grey(const Bgra8Image& image) {
  const uint32_t width = image.width();
  std::vector<unsigned char> grey(static_cast<size_t>(width) * image.height());
  for (uint32_t y = 0; y < image.height(); ++y) {
    const std::byte* row = image.pixels().data() + static_cast<size_t>(y) * image.stride();
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned blue = std::to_integer<unsigned>(row[x * 4 + 0]);
      const unsigned green = std::to_integer<unsigned>(row[x * 4 + 1]);
      const unsigned red = std::to_integer<unsigned>(row[x * 4 + 2]);
      const unsigned alpha = std::to_integer<unsigned>(row[x * 4 + 3]);
      const unsigned luminance = (77 * red + 150 * green + 29 * blue) >> 8;
      // Transparent parts read as white paper, as they show on a light background.
      grey[static_cast<size_t>(y) * width + x] =
          static_cast<unsigned char>((luminance * alpha + 255 * (255 - alpha)) / 255);
    }
  }
  return grey;
}

bool is_cjk(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, Hiragana, Katakana
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);  // full-width forms
}

// The Japanese model separates every character with a space; Japanese is written without them.
std::string join_cjk_characters(std::string_view text) {
  std::vector<char32_t> characters;
  for (size_t offset = 0; offset < text.size();) {
    auto decoded = decode_utf8_at(text, offset);
    if (!decoded) {
      characters.push_back(0xFFFD);
      ++offset;
      continue;
    }
    characters.push_back(decoded->code_point);
    offset += decoded->length;
  }
  std::string joined;
  for (size_t i = 0; i < characters.size(); ++i) {
    if (characters[i] == U' ' && i > 0 && i + 1 < characters.size() && is_cjk(characters[i - 1]) &&
        is_cjk(characters[i + 1])) {
      continue;
    }
    append_utf8(joined, characters[i]);
  }
  return joined;
}

}  // namespace

std::expected<std::string, OcrError> recognize_image_text(const Bgra8Image& image) {
  if (image.width() > kMaxOcrImageDimension || image.height() > kMaxOcrImageDimension) {
    return std::unexpected(OcrError::ImageTooLarge);
  }
  auto symbol = engine_library_symbol(kOcrEngineLibrary, "rararodar_ocr_recognize");
  if (!symbol) return std::unexpected(OcrError::Platform);
  const auto recognize = reinterpret_cast<OcrRecognizeEntry>(*symbol);
  std::vector<unsigned char> grey;
  try {
    grey = to_grey(image);
  } catch (const std::bad_alloc&) {
    return std::unexpected(OcrError::Platform);
  }
  char* text = nullptr;
  const int status = recognize(grey.data(), static_cast<int>(image.width()), static_cast<int>(image.height()),
                               kAssumedPixelsPerInch, &text);
  const std::unique_ptr<char, decltype(&std::free)> held(text, &std::free);
  switch (status) {
    case kOcrEngineDone: break;
    case kOcrEngineNoData: return std::unexpected(OcrError::NoEngine);
    case kOcrEngineFailed: return std::unexpected(OcrError::RecognitionFailed);
    default: return std::unexpected(OcrError::Platform);
  }
  const std::string raw(text);
  if (!is_valid_utf8(raw)) return std::unexpected(OcrError::RecognitionFailed);
  // The engine ends the page with a line feed and a form feed.
  return std::string(trim_unicode_whitespace(join_cjk_characters(raw)));
}

}  // namespace rararodar
