// The text recognition engine library: Tesseract with English and Japanese data.

#include <tesseract/baseapi.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "transform/engines/engine_entry_points.h"

extern "C" int rararodar_ocr_recognize(const unsigned char* grey, int width, int height, int pixels_per_inch,
                                       char** text) {
  try {
    tesseract::TessBaseAPI engine;
    if (engine.Init(nullptr, "eng+jpn", tesseract::OEM_LSTM_ONLY) != 0) return kOcrEngineNoData;
    engine.SetVariable("debug_file", "/dev/null");
    engine.SetPageSegMode(tesseract::PSM_AUTO);
    engine.SetImage(grey, width, height, 1, width);
    engine.SetSourceResolution(pixels_per_inch);
    std::unique_ptr<char[]> recognized(engine.GetUTF8Text());
    engine.End();
    if (!recognized) return kOcrEngineFailed;
    const std::size_t size = std::strlen(recognized.get());
    *text = static_cast<char*>(std::malloc(size + 1));
    if (*text == nullptr) return kOcrEngineFault;
    std::memcpy(*text, recognized.get(), size + 1);
    return kOcrEngineDone;
  } catch (const std::exception&) {
    return kOcrEngineFault;
  }
}
