// Its own program: whether an engine is mapped depends on what ran before in the process.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine_library.h"
#include "transform/qr_codes.h"

namespace rararodar {
namespace {

constexpr uint64_t kDispatchLimit = 67108864;

// Reads the process's own memory map afresh on each call, so it sees a library loaded since the
// call before. The match is a plain substring over the whole text, paths included.
bool mapped(const std::string& fragment) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(fragment) != std::string::npos;
}

// Has to run before the other test in this program, which maps libtesseract; a library mapped
// there could still be present here.
TEST(EnginesOnFirstUse, NeitherEngineIsMappedUntilATransformationNeedsIt) {
  EXPECT_FALSE(mapped("libtesseract"));
  EXPECT_FALSE(mapped("libZXing"));
  EXPECT_FALSE(mapped("librararodar_qr_engine"));

  const auto rendered = render_qr_code("first use", kDispatchLimit);
  ASSERT_TRUE(rendered.has_value());
  EXPECT_TRUE(mapped("libZXing"));
  EXPECT_EQ(read_qr_code(rendered->image), "first use");
  EXPECT_FALSE(mapped("libtesseract"));
}

TEST(EnginesOnFirstUse, AMissingLibraryOrEntryIsAnErrorValue) {
  EXPECT_EQ(engine_library_symbol("librararodar_no_such_engine.so", "rararodar_qr_encode"),
            std::unexpected(EngineLibraryError::not_found));
  EXPECT_EQ(engine_library_symbol("librararodar_qr_engine.so", "rararodar_no_such_entry"),
            std::unexpected(EngineLibraryError::symbol_missing));
  // Looking up an entry is enough to bring in the engine's own dependencies, so libtesseract is
  // mapped without an image being read.
  EXPECT_TRUE(engine_library_symbol("librararodar_ocr_engine.so", "rararodar_ocr_recognize").has_value());
  EXPECT_TRUE(mapped("libtesseract"));
}

}  // namespace
}  // namespace rararodar
