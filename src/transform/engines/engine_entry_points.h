#pragma once

// The entry points of the engine libraries, opened on first use (platform/engine_library.h). Plain C:
// buffers handed out are malloc'ed and the caller frees them; no exception crosses.

#include <cstddef>

extern "C" {

// Text recognition. Results of rararodar_ocr_recognize.
enum : int { kOcrEngineDone = 0, kOcrEngineNoData = 1, kOcrEngineFailed = 2, kOcrEngineFault = 3 };

// English and Japanese text of an 8-bit grey image (rows `width` bytes apart) in UTF-8 into `*text`.
using OcrRecognizeEntry = int (*)(const unsigned char* grey, int width, int height, int pixels_per_inch, char** text);
int rararodar_ocr_recognize(const unsigned char* grey, int width, int height, int pixels_per_inch, char** text);

// QR codes. Results of both entries.
enum : int { kQrEngineDone = 0, kQrEngineNotFound = 1, kQrEngineFailed = 2 };

// The module grid (no quiet zone) of one level M symbol for the bytes, as `*side` rows of `*side` bytes,
// 1 for a dark module; `utf8` adds the UTF-8 character set marker.
using QrEncodeEntry = int (*)(const char* text, std::size_t size, int utf8, unsigned char** modules, int* side);
int rararodar_qr_encode(const char* text, std::size_t size, int utf8, unsigned char** modules, int* side);

// The text of the first valid symbol with a non-empty text in an 8-bit grey image. Not found: no symbol at
// all; failed: symbols that did not decode.
using QrDecodeEntry = int (*)(const unsigned char* grey, int width, int height, char** text, std::size_t* size);
int rararodar_qr_decode(const unsigned char* grey, int width, int height, char** text, std::size_t* size);
}
