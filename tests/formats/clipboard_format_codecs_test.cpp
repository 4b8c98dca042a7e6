#include "formats/cf_dib.h"
#include "formats/cf_hdrop.h"
#include "formats/cf_text.h"
#include "formats/pixel_conversion.h"
#include "formats/png.h"
#include "support/fixture_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <variant>

namespace rararodar {
namespace {

using test::bytes_of;
using test::dib_of_bitmap_file;
using test::read_fixture;

constexpr std::uint64_t MAX_IMAGE = 67'108'864;

// The fixtures' 3 x 2 source in BGRA, top row first; the last pixel is yellow with the given alpha.
std::vector<std::byte> source_bgra(int yellow_alpha) {
  return bytes_of({0,   0,   255, 255, 0, 255, 0, 255, 255, 0,   0,   255,  //
                   255, 255, 255, 255, 0, 0,   0, 255, 0,   255, 255, yellow_alpha});
}

std::vector<std::byte> utf16_bytes(std::u16string_view units) {
  std::vector<std::byte> bytes;
  append_utf16_units(bytes, units);
  return bytes;
}

TEST(DecodeDib, ImageMagickBitmaps) {
  struct Case {
    const char* file;
    int yellow_alpha;
  };
  const std::vector<Case> cases = {
      {"bmp3_24.bmp", 255},            // 24 bit, bottom-up, padded rows
      {"bmp3_24_top_down.bmp", 255},   // the same stored top-down
      {"bmp3_32.bmp", 255},            // 32 bit BI_RGB: the fourth byte is not alpha
      {"bmp3_32_bitfields.bmp", 255},  // BI_BITFIELDS after a 40-byte header: no alpha mask
      {"bmp4_32_alpha.bmp", 128},      // BITMAPV4HEADER with an alpha mask
      {"bmp5_32_alpha.bmp", 128},      // BITMAPV5HEADER with an alpha mask
  };
  for (const auto& c : cases) {
    auto image = decode_dib(dib_of_bitmap_file(read_fixture(c.file)), MAX_IMAGE);
    ASSERT_TRUE(image.has_value()) << c.file;
    EXPECT_EQ(image->width(), 3u) << c.file;
    EXPECT_EQ(image->height(), 2u) << c.file;
    EXPECT_EQ(image->stride(), 12u) << c.file;
    EXPECT_EQ(image->pixels(), source_bgra(c.yellow_alpha)) << c.file;
  }
}

// A 40-byte-header DIB built field by field, for the header rules.
struct DibHeaderFields {
  std::uint32_t header_size = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 32;
  std::uint32_t compression = 0;
  std::uint32_t size_image = 0;
  std::vector<std::uint32_t> masks;  // written right after the header
  size_t pixel_bytes = 4;
};

std::vector<std::byte> make_dib(const DibHeaderFields& fields) {
  std::vector<std::byte> block(fields.header_size < 40 ? 40 : fields.header_size);
  auto put32 = [&](size_t at, std::uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  auto put16 = [&](size_t at, std::uint16_t v) { std::memcpy(block.data() + at, &v, 2); };
  put32(0, fields.header_size);
  put32(4, static_cast<std::uint32_t>(fields.width));
  put32(8, static_cast<std::uint32_t>(fields.height));
  put16(12, fields.planes);
  put16(14, fields.bit_count);
  put32(16, fields.compression);
  put32(20, fields.size_image);
  for (size_t i = 0; i < fields.masks.size(); ++i) {
    if (40 + 4 * i + 4 > block.size()) block.resize(40 + 4 * i + 4);
    put32(40 + 4 * i, fields.masks[i]);
  }
  block.resize(block.size() + fields.pixel_bytes, std::byte{0x7F});
  return block;
}

TEST(DecodeDib, HeaderAndMaskRules) {
  const std::uint32_t R = 0x00FF0000, G = 0x0000FF00, B = 0x000000FF, A = 0xFF000000;
  struct Case {
    const char* what;
    DibHeaderFields fields;
    std::optional<DibError> error;
  };
  const std::vector<Case> cases = {
      {"1x1 BI_RGB", {}, std::nullopt},
      {"planes 2", {.planes = 2}, DibError::BadHeader},
      {"width 0", {.width = 0}, DibError::BadHeader},
      {"height 0", {.height = 0}, DibError::BadHeader},
      {"height INT_MIN", {.height = INT32_MIN}, DibError::BadHeader},
      {"16 bit", {.bit_count = 16}, DibError::BadHeader},
      {"header size 39", {.header_size = 39}, DibError::BadHeader},
      {"BI_RLE8", {.compression = 1}, DibError::BadCompression},
      {"bit fields at 24 bits", {.bit_count = 24, .compression = 3, .masks = {R, G, B}}, DibError::BadCompression},
      {"bit fields", {.compression = 3, .masks = {R, G, B}}, std::nullopt},
      {"alpha bit fields after a 40-byte header", {.compression = 6, .masks = {R, G, B, A}}, std::nullopt},
      {"zero green mask", {.compression = 3, .masks = {R, 0, B}}, DibError::BadMasks},
      {"overlapping masks", {.compression = 3, .masks = {0x00FF8000, G, B}}, DibError::BadMasks},
      {"alpha overlaps red", {.compression = 6, .masks = {R, G, B, 0x00010000}}, DibError::BadMasks},
      {"broken mask", {.compression = 3, .masks = {0x00F0F000, 0x00000F00, B}}, DibError::BadMasks},
      {"header of 48 with bit fields", {.header_size = 48, .compression = 3, .masks = {R, G, B}}, DibError::BadHeader},
      {"sizeImage right", {.size_image = 4}, std::nullopt},
      {"sizeImage wrong", {.size_image = 8}, DibError::BadSize},
      {"truncated pixels", {.height = 2}, DibError::Truncated},
      {"too wide", {.width = 1'073'741'824, .pixel_bytes = 0}, DibError::BadSize},
      {"row bits above 2^32 - 32", {.width = 134'217'728, .pixel_bytes = 0}, DibError::BadSize},
  };
  for (const auto& c : cases) {
    auto image = decode_dib(make_dib(c.fields), MAX_IMAGE);
    if (c.error) {
      ASSERT_FALSE(image.has_value()) << c.what;
      EXPECT_EQ(image.error(), *c.error) << c.what;
    } else {
      EXPECT_TRUE(image.has_value()) << c.what;
    }
  }
}

TEST(DecodeDib, ScalesNarrowMasksAndChecksTheOutputLimit) {
  // 5-6-5 style masks inside 32 bits: red 0xF800, green 0x07E0, blue 0x001F.
  DibHeaderFields fields{.compression = 3, .masks = {0xF800, 0x07E0, 0x001F}, .pixel_bytes = 0};
  auto block = make_dib(fields);
  for (int b : {0xFF, 0x07, 0x00, 0x00}) block.push_back(static_cast<std::byte>(b));  // 0x07FF: green 63, blue 31
  auto image = decode_dib(block, MAX_IMAGE);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->pixels(), bytes_of({255, 255, 0, 255}));

  auto limited = decode_dib(make_dib({.width = 2, .pixel_bytes = 8}), 7);
  ASSERT_FALSE(limited.has_value());
  EXPECT_EQ(limited.error(), DibError::TooLarge);
}

TEST(EncodeDib, WritesATopDownHeaderThatDecodesBack) {
  auto image = decode_dib(dib_of_bitmap_file(read_fixture("bmp5_32_alpha.bmp")), MAX_IMAGE).value();
  auto block = encode_dib(image).value();
  ASSERT_EQ(block.size(), 40u + 24u);
  std::int32_t height = 0;
  std::uint32_t size_image = 0;
  std::memcpy(&height, block.data() + 8, 4);
  std::memcpy(&size_image, block.data() + 20, 4);
  EXPECT_EQ(height, -2);
  EXPECT_EQ(size_image, 24u);
  // BI_RGB drops alpha on the way back in, as for any other program's 32-bit DIB.
  EXPECT_EQ(decode_dib(block, MAX_IMAGE)->pixels(), source_bgra(255));
}

TEST(EncodeDib, PacksPaddedRows) {
  auto padded =
      make_bgra8_image(bytes_of({1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8, 9, 9, 9, 9}), 1, 2, 8, "image/bgra8", 64).value();
  auto block = encode_dib(padded).value();
  EXPECT_EQ(std::vector<std::byte>(block.begin() + 40, block.end()), bytes_of({1, 2, 3, 4, 5, 6, 7, 8}));
}

// RGBA8 reference from ImageMagick's 16-bit dump, each sample cut to its high byte.
std::vector<std::byte> reference_bgra(const std::string& dump) {
  const auto samples = read_fixture(dump);
  std::vector<std::byte> bgra;
  for (size_t i = 0; i + 8 <= samples.size(); i += 8) {
    bgra.push_back(samples[i + 4]);
    bgra.push_back(samples[i + 2]);
    bgra.push_back(samples[i]);
    bgra.push_back(samples[i + 6]);
  }
  return bgra;
}

TEST(DecodePngImage, MatchesImageMagickOnEveryKind) {
  struct Case {
    const char* file;
    std::uint32_t width, height;
  };
  const std::vector<Case> cases = {
      {"png_palette", 3, 2}, {"png_gray_alpha", 3, 2}, {"png_rgba16", 3, 2},
      {"png_gray1", 4, 1},   {"png_gray8", 2, 1},      {"png_rgb16_interlaced", 64, 48},
  };
  for (const auto& c : cases) {
    auto image = decode_png_image(read_fixture(std::string(c.file) + ".png"), MAX_IMAGE);
    ASSERT_TRUE(image.has_value()) << c.file;
    EXPECT_EQ(image->width(), c.width) << c.file;
    EXPECT_EQ(image->height(), c.height) << c.file;
    EXPECT_EQ(image->stride(), 4 * c.width) << c.file;
    EXPECT_EQ(image->pixels(), reference_bgra(std::string(c.file) + ".rgba16")) << c.file;
  }
}

TEST(DecodePngImage, SourceColoursSurviveRgba16) {
  EXPECT_EQ(decode_png_image(read_fixture("png_rgba16.png"), MAX_IMAGE)->pixels(), source_bgra(128));
}

TEST(DecodePngImage, RefusesBadInputAndLimits) {
  const auto png = read_fixture("png_rgba16.png");
  EXPECT_EQ(decode_png_image(bytes_of({1, 2, 3}), MAX_IMAGE).error(), PngImageError::BadHeader);
  auto truncated = std::vector<std::byte>(png.begin(), png.begin() + 60);
  EXPECT_FALSE(decode_png_image(truncated, MAX_IMAGE).has_value());
  auto corrupt = png;
  const std::string_view text(reinterpret_cast<const char*>(png.data()), png.size());
  corrupt[text.find("IDAT") + 6] ^= std::byte{0xFF};  // inside the image data: the checksum fails
  EXPECT_EQ(decode_png_image(corrupt, MAX_IMAGE).error(), PngImageError::BadFrame);
  EXPECT_EQ(decode_png_image(png, 23).error(), PngImageError::TooLarge);
  EXPECT_TRUE(decode_png_image(png, 24).has_value());
}

TEST(GrayToBgra8, AppendsOpaqueGrey) {
  std::vector<std::byte> out = bytes_of({7});
  gray_to_bgra8(out, bytes_of({0, 200}));
  EXPECT_EQ(out, bytes_of({7, 0, 0, 0, 255, 200, 200, 200, 255}));
}

TEST(DecodeUnicodeText, Table) {
  struct Case {
    const char* what;
    std::vector<std::byte> bytes;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"text and NUL", utf16_bytes(std::u16string_view(u"hi\0", 3)), "hi"},
      {"units after the NUL ignored", utf16_bytes(std::u16string_view(u"a\0\xD800zz", 5)), "a"},
      {"only NUL", utf16_bytes(std::u16string_view(u"\0", 1)), ""},
      {"surrogate pair", utf16_bytes(std::u16string_view(u"\xD83D\xDE00\0", 3)), "\xF0\x9F\x98\x80"},
      {"no NUL", utf16_bytes(u"abc"), std::nullopt},
      {"odd length", bytes_of({'a', 0, 0}), std::nullopt},
      {"one byte", bytes_of({0}), std::nullopt},
      {"lone high surrogate", utf16_bytes(std::u16string_view(u"\xD800x\0", 3)), std::nullopt},
      {"lone low surrogate", utf16_bytes(std::u16string_view(u"\xDC00\0", 2)), std::nullopt},
  };
  for (const auto& c : cases) {
    auto text = decode_unicode_text(c.bytes);
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.text) << c.what;
  }
}

TEST(DecodeAnsiText, Table) {
  struct Case {
    const char* what;
    std::vector<std::byte> bytes;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"text", bytes_of({'h', 'i', 0}), "hi"},
      {"trailing NULs", bytes_of({'h', 0, 0, 0}), "h"},
      {"UTF-8", bytes_of({0xC3, 0xA9, 0}), "\xC3\xA9"},
      {"empty", bytes_of({0, 'x'}), std::nullopt},
      {"only NUL", bytes_of({0}), std::nullopt},
      {"no NUL", bytes_of({'h'}), std::nullopt},
      {"bytes after the NUL", bytes_of({'h', 0, 'x'}), std::nullopt},
      {"not valid in the code page", bytes_of({0xE9, 0}), std::nullopt},
  };
  for (const auto& c : cases) {
    auto text = decode_ansi_text(c.bytes);
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.text) << c.what;
  }
}

TEST(EncodeUnicodeText, AddsTerminatorAndRefusesEmptyOrNul) {
  EXPECT_EQ(encode_unicode_text("a\xF0\x9F\x98\x80").value(), bytes_of({'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
  EXPECT_EQ(encode_unicode_text("").error(), ClipboardTextEncodeError::Empty);
  EXPECT_EQ(encode_unicode_text(std::string_view("a\0", 2)).error(), ClipboardTextEncodeError::ContainsNul);
}

std::vector<std::byte> drop_block(std::uint32_t offset, std::uint32_t wide, std::u16string_view list) {
  std::vector<std::byte> block(20);
  std::memcpy(block.data(), &offset, 4);
  std::memcpy(block.data() + 16, &wide, 4);
  block.resize(offset, std::byte{0});
  append_utf16_units(block, list);
  return block;
}

TEST(DecodeFileDrop, Table) {
  using Paths = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<std::byte> block;
    std::variant<Paths, FileDropError> result;
  };
  const std::u16string two(u"C:\\a.txt\0D:\\\x65E5.txt\0\0", 19);
  const std::vector<Case> cases = {
      {"two wide paths", drop_block(20, 1, two), Paths{"C:\\a.txt", "D:\\\xE6\x97\xA5.txt"}},
      {"list after a larger header", drop_block(24, 1, two), Paths{"C:\\a.txt", "D:\\\xE6\x97\xA5.txt"}},
      {"narrow strings",
       [] {
         auto block = drop_block(20, 0, u"");
         for (char c : std::string("C:\\a\0\0", 6)) block.push_back(static_cast<std::byte>(c));
         return block;
       }(),
       FileDropError::NarrowStrings},
      {"offset below 20", drop_block(20, 1, two), FileDropError::BadHeader},
      {"odd offset", drop_block(21, 1, std::u16string(u"a\0\0", 3)), FileDropError::BadHeader},
      {"offset beyond the block", drop_block(20, 1, two), FileDropError::BadHeader},
      {"too short", drop_block(20, 1, u""), FileDropError::BadHeader},
      {"no double NUL", drop_block(20, 1, std::u16string(u"abc\0", 4)), FileDropError::BadTerminator},
      {"empty list", drop_block(20, 1, std::u16string(u"\0\0", 2)), FileDropError::EmptyEntry},
      {"empty entry in the middle", drop_block(20, 1, std::u16string(u"a\0\0b\0\0", 6)), FileDropError::EmptyEntry},
      {"lone surrogate", drop_block(20, 1, std::u16string(u"a\xDC00\0\0", 4)), FileDropError::InvalidPath},
  };
  for (auto c : cases) {
    if (std::string_view(c.what) == "offset below 20") c.block[0] = std::byte{18};
    if (std::string_view(c.what) == "offset beyond the block") c.block[0] = std::byte{200};
    auto paths = decode_file_drop(c.block, FileDropLimits{});
    if (std::holds_alternative<Paths>(c.result)) {
      ASSERT_TRUE(paths.has_value()) << c.what;
      EXPECT_EQ(*paths, std::get<Paths>(c.result)) << c.what;
    } else {
      ASSERT_FALSE(paths.has_value()) << c.what;
      EXPECT_EQ(paths.error(), std::get<FileDropError>(c.result)) << c.what;
    }
  }
}

TEST(DecodeFileDrop, PathCountAndLengthLimits) {
  std::u16string list;
  for (int i = 0; i < 1'025; ++i) list += std::u16string(u"p\0", 2);
  list += u'\0';
  EXPECT_EQ(decode_file_drop(drop_block(20, 1, list), FileDropLimits{}).error(), FileDropError::TooManyPaths);
  list.erase(0, 2);
  EXPECT_EQ(decode_file_drop(drop_block(20, 1, list), FileDropLimits{})->size(), 1'024u);

  std::u16string long_path(16'385, u'x');
  EXPECT_EQ(decode_file_drop(drop_block(20, 1, long_path + std::u16string(2, u'\0')), FileDropLimits{}).error(),
            FileDropError::PathTooLong);
  long_path.pop_back();
  EXPECT_TRUE(decode_file_drop(drop_block(20, 1, long_path + std::u16string(2, u'\0')), FileDropLimits{}));
}

TEST(EncodeFileDrop, LayoutAndRoundTrip) {
  const std::vector<std::string> paths = {"C:\\ab", "/home/\xE3\x83\x86"};
  auto block = encode_file_drop(paths).value();
  EXPECT_EQ(block.size(), 20u + 2 * (5 + 1 + 7 + 1 + 1));
  EXPECT_EQ(std::vector<std::byte>(block.begin(), block.begin() + 20),
            bytes_of({20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(decode_file_drop(block, FileDropLimits{}).value(), paths);
  EXPECT_EQ(encode_file_drop(std::vector<std::string>{""}).error(), FileDropError::NotEncodable);
  EXPECT_EQ(encode_file_drop(std::vector<std::string>{std::string("a\0", 2)}).error(), FileDropError::NotEncodable);
}

}  // namespace
}  // namespace rararodar

namespace rararodar {
namespace {

// Every strict prefix of a well-formed block is refused cleanly (run under the sanitizers, this also shows that
// no decoder reads past the bytes it was given).
TEST(ClipboardDecoders, EveryTruncationIsRefused) {
  for (const char* file : {"bmp3_24.bmp", "bmp3_32_bitfields.bmp", "bmp4_32_alpha.bmp", "bmp5_32_alpha.bmp"}) {
    const auto dib = dib_of_bitmap_file(read_fixture(file));
    ASSERT_TRUE(decode_dib(dib, MAX_IMAGE).has_value()) << file;
    for (size_t length = 0; length < dib.size(); ++length) {
      EXPECT_FALSE(decode_dib(std::span(dib).first(length), MAX_IMAGE).has_value()) << file << " " << length;
    }
  }
  const auto drop = encode_file_drop(std::vector<std::string>{"/a", "/bc"}).value();
  for (size_t length = 0; length < drop.size(); ++length) {
    EXPECT_FALSE(decode_file_drop(std::span(drop).first(length), FileDropLimits{}).has_value()) << length;
  }
  // A PNG is refused until its image data is complete (the decoder does not insist on what follows).
  const auto png = read_fixture("png_rgb16_interlaced.png");
  const std::string_view text(reinterpret_cast<const char*>(png.data()), png.size());
  const size_t idat = text.find("IDAT");
  size_t idat_length = 0;
  for (size_t i = idat - 4; i < idat; ++i) idat_length = idat_length << 8 | std::to_integer<size_t>(png[i]);
  for (size_t length = 0; length < idat + 4 + idat_length; ++length) {
    EXPECT_FALSE(decode_png_image(std::span(png).first(length), MAX_IMAGE).has_value()) << length;
  }
}

}  // namespace
}  // namespace rararodar
