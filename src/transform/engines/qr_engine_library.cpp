// The QR code engine library: encoding and decoding.

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "transform/engines/engine_entry_points.h"

namespace {

// The writer's level scale runs 0 to 8; 4 is level M for QR codes.
constexpr int kEccLevelM = 4;

}  // namespace

extern "C" int rararodar_qr_encode(const char* text, std::size_t size, int utf8, unsigned char** modules, int* side) {
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEccLevel(kEccLevelM).setMargin(0);
    // Readers follow the marker instead of guessing the character set.
    if (utf8 != 0) writer.setEncoding(ZXing::CharacterSet::UTF8);
    const ZXing::BitMatrix grid = writer.encode(std::string(text, size), 0, 0);
    if (grid.width() <= 0 || grid.width() != grid.height()) return kQrEngineFailed;
    const auto count = static_cast<std::size_t>(grid.width());
    *modules = static_cast<unsigned char*>(std::malloc(count * count));
    if (*modules == nullptr) return kQrEngineFailed;
    for (int y = 0; y < grid.height(); ++y) {
      for (int x = 0; x < grid.width(); ++x) {
        (*modules)[static_cast<std::size_t>(y) * count + static_cast<std::size_t>(x)] = grid.get(x, y) ? 1 : 0;
      }
    }
    *side = grid.width();
    return kQrEngineDone;
  } catch (const std::exception&) {
    return kQrEngineFailed;
  }
}

extern "C" int rararodar_qr_decode(const unsigned char* grey, int width, int height, char** text, std::size_t* size) {
  ZXing::Results results;
  try {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setReturnErrors(true);
    results = ZXing::ReadBarcodes(ZXing::ImageView(grey, width, height, ZXing::ImageFormat::Lum), hints);
    if (results.empty()) return kQrEngineNotFound;
    for (const ZXing::Result& result : results) {
      if (!result.isValid()) continue;
      const std::string decoded = result.text();
      if (decoded.empty()) continue;
      *text = static_cast<char*>(std::malloc(decoded.size()));
      if (*text == nullptr) return kQrEngineFailed;
      std::memcpy(*text, decoded.data(), decoded.size());
      *size = decoded.size();
      return kQrEngineDone;
    }
  } catch (const std::exception&) {
  }
  return kQrEngineFailed;
}
