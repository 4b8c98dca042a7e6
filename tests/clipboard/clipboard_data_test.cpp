/*
 * Checks the rules by which clipboard parts become a ClipboardData, and the helpers that make
 * images, name the kinds present and repair path texts. Most tests fill a ClipboardParts, pass it
 * to assemble_clipboard_data and compare either the result or the one error it returns. Limits are
 * probed at the last accepted value and the first refused one, and several cases break two rules
 * at once to pin which check comes first. Images must pass make_bgra8_image before they can be put
 * in the parts, and are then measured again during assembly.
 */
#include "clipboard/clipboard_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rararodar {
namespace {

using Error = ClipboardDataError;

// The content never matters in these tests, only the size, so zeros are enough.
std::vector<std::byte> zero_bytes(size_t count) { return std::vector<std::byte>(count); }

// Two pixels of 4 bytes make a stride of 8, and two rows make 16 bytes, well under the maximum of
// 64. The tests on image size and totals rely on these 16 bytes.
Bgra8Image image_2x2() {
  return make_bgra8_image(zero_bytes(16), 2, 2, 8, "image/bgra8", 64).value();
}

ClipboardParts text_parts(std::string text) {
  ClipboardParts parts;
  parts.text = std::move(text);
  return parts;
}

// Leaves both the estimated size and the bytes absent, so such a format adds nothing but its name
// to the sizes being checked.
UnknownFormatSummary unknown(std::uint32_t id, std::optional<std::string> name = std::nullopt) {
  return UnknownFormatSummary{id, std::move(name), std::nullopt, std::nullopt};
}

// If assembly succeeds by mistake this returns Error::Empty, which a caller expecting Empty would
// accept; the EXPECT_FALSE is what makes the test fail then.
Error assemble_error(ClipboardParts parts, const ClipboardLimits& limits = {}) {
  auto result = assemble_clipboard_data(std::move(parts), limits);
  EXPECT_FALSE(result.has_value());
  return result ? Error::Empty : result.error();
}

TEST(AssembleClipboardData, TextRules) {
  EXPECT_EQ(assemble_error(text_parts("")), Error::Empty);
  // The explicit length of 3 keeps the NUL and the b; without it the string would end after the a.
  EXPECT_EQ(assemble_error(text_parts(std::string("a\0b", 3))), Error::EmbeddedNul);
  // The text limit is inclusive: 4,194,304 bytes (4 MiB) pass and one more is refused.
  EXPECT_TRUE(assemble_clipboard_data(text_parts(std::string(4'194'304, 'x'))).has_value());
  EXPECT_EQ(assemble_error(text_parts(std::string(4'194'305, 'x'))), Error::LimitExceeded);

  // Empty text is not the same as absent text: the valid image beside it does not rescue the
  // parts.
  ClipboardParts empty_text_with_image = text_parts("");
  empty_text_with_image.image = image_2x2();
  EXPECT_EQ(assemble_error(std::move(empty_text_with_image)), Error::Empty);
}

TEST(AssembleClipboardData, NothingPresentIsEmpty) { EXPECT_EQ(assemble_error(ClipboardParts{}), Error::Empty); }

TEST(AssembleClipboardData, OnlyUnknownFormatsIsValid) {
  ClipboardParts parts;
  parts.unknown_formats.push_back(unknown(49161, "Custom"));
  auto data = assemble_clipboard_data(std::move(parts));
  ASSERT_TRUE(data.has_value());
  EXPECT_FALSE(data->text().has_value());
  EXPECT_EQ(data->unknown_formats().size(), 1u);
}

// The path limit counts UTF-16 code units, not bytes. The emoji case holds 8,192 characters of 4
// bytes, 32,768 bytes in all, but each is a surrogate pair, so it comes to exactly 16,384 units
// and passes.
TEST(AssembleClipboardData, PathRules) {
  struct Case {
    const char* what;
    std::string path;
    std::optional<Error> error;
  };
  // The two surrogate cases spell U+DC00 and U+D800 as three-byte sequences. Neither is valid
  // UTF-8, so they are refused as invalid paths, while the well-formed Japanese name passes.
  const std::vector<Case> cases = {
      {"16384 code units", std::string(16'384, 'a'), std::nullopt},
      {"16385 code units", std::string(16'385, 'a'), Error::LimitExceeded},
      {"8192 astral characters are 16384 units", [] {
         std::string s;
         for (int i = 0; i < 8'192; ++i) s += "\xF0\x9F\x98\x80";
         return s;
       }(), std::nullopt},
      {"empty", "", Error::InvalidFilePath},
      {"NUL", std::string("C:\\a\0b", 6), Error::InvalidFilePath},
      {"lone low surrogate", "C:\\\xED\xB0\x80", Error::InvalidFilePath},
      {"lone high surrogate", "C:\\\xED\xA0\x80", Error::InvalidFilePath},
      {"Japanese", "C:\\\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    ClipboardParts parts;
    parts.file_paths.push_back(c.path);
    auto result = assemble_clipboard_data(std::move(parts));
    if (c.error) {
      // This has to be an ASSERT, since reading error() from a result that holds a value is
      // undefined. It also ends the whole test, so later cases do not run after such a failure.
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), *c.error) << c.what;
    } else {
      EXPECT_TRUE(result.has_value()) << c.what;
    }
  }
}

TEST(AssembleClipboardData, PathCountIsCheckedBeforeAnyPath) {
  ClipboardParts ok;
  ok.file_paths.assign(1'024, "C:\\a");
  EXPECT_TRUE(assemble_clipboard_data(std::move(ok)).has_value());

  ClipboardParts too_many;
  too_many.file_paths.assign(1'025, "");  // every path invalid, yet the count wins
  EXPECT_EQ(assemble_error(std::move(too_many)), Error::LimitExceeded);
}

TEST(AssembleClipboardData, UnknownFormatCountIsCheckedBeforeHtmlAndImage) {
  ClipboardParts parts;
  // Format id 0 is itself invalid, so getting LimitExceeded and not InvalidUnknownFormat shows
  // that the count of 257 is checked before the single formats.
  parts.unknown_formats.assign(257, unknown(0));
  EXPECT_EQ(assemble_error(std::move(parts)), Error::LimitExceeded);
}

TEST(MakeBgra8Image, Rules) {
  struct Case {
    const char* what;
    size_t pixel_bytes;
    std::uint32_t width, height, stride;
    std::string format;
    std::uint64_t max;
    std::optional<Error> error;
  };
  // A row may be padded: stride 12 over two rows gives 24 bytes though only 8 of each 12 hold
  // pixels. Stride 10 is wide enough and matches its 20 bytes, so only the multiple-of-4 rule
  // refuses it. A width of 1,073,741,824 times 4 is 4,294,967,296, one more than 32 bits can hold.
  // The last case has both a bad stride and 12 bytes against a maximum of 11, and the maximum
  // wins.
  const std::vector<Case> cases = {
      {"2x2 stride 8", 16, 2, 2, 8, "image/bgra8", 64, std::nullopt},
      {"padded rows", 24, 2, 2, 12, "image/bgra8", 64, std::nullopt},
      {"stride 6", 12, 2, 2, 6, "image/bgra8", 64, Error::InvalidImageMetadata},
      {"stride not multiple of 4", 20, 2, 2, 10, "image/bgra8", 64, Error::InvalidImageMetadata},
      {"other format", 16, 2, 2, 8, "image/rgba8", 64, Error::InvalidImageMetadata},
      {"width 0", 16, 0, 2, 8, "image/bgra8", 64, Error::InvalidImageMetadata},
      {"height 0", 16, 2, 0, 8, "image/bgra8", 64, Error::InvalidImageMetadata},
      {"no pixels", 0, 2, 2, 8, "image/bgra8", 64, Error::InvalidImageMetadata},
      {"stride 0", 16, 2, 2, 0, "image/bgra8", 64, Error::InvalidImageMetadata},
      {"short pixels", 12, 2, 2, 8, "image/bgra8", 64, Error::InvalidImageMetadata},
      {"above maximum", 16, 2, 2, 8, "image/bgra8", 15, Error::LimitExceeded},
      {"too wide", 16, 1'073'741'824, 1, 8, "image/bgra8", 64, Error::SizeOverflow},
      {"limit before metadata layout", 12, 2, 2, 6, "image/bgra8", 11, Error::LimitExceeded},
  };
  for (const auto& c : cases) {
    auto image = make_bgra8_image(zero_bytes(c.pixel_bytes), c.width, c.height, c.stride, c.format, c.max);
    if (c.error) {
      ASSERT_FALSE(image.has_value()) << c.what;
      EXPECT_EQ(image.error(), *c.error) << c.what;
    } else {
      ASSERT_TRUE(image.has_value()) << c.what;
      // The padding stays part of the image: the padded case keeps all 24 bytes.
      EXPECT_EQ(image->pixels().size(), c.pixel_bytes);
    }
  }
}

TEST(AssembleClipboardData, ImageAboveLimitIsRefused) {
  ClipboardParts parts;
  parts.image = image_2x2();
  ClipboardLimits limits;
  // The image was made under a maximum of 64, yet assembly applies its own limit, so its 16 bytes
  // are refused against 15.
  limits.max_image_bytes = 15;
  EXPECT_EQ(assemble_error(std::move(parts), limits), Error::LimitExceeded);
}

TEST(AssembleClipboardData, UnknownFormatRules) {
  struct Case {
    const char* what;
    UnknownFormatSummary format;
    std::optional<Error> error;
  };
  // An empty name or one with a NUL is invalid, while one that is too long is a limit error. The
  // sizes are one byte above 8 MiB (8,388,608). An estimate is held to that limit even when bytes
  // are present, although the total then ignores it.
  const std::vector<Case> cases = {
      {"format 0", unknown(0, "x"), Error::InvalidUnknownFormat},
      {"empty name", unknown(5, ""), Error::InvalidUnknownFormat},
      {"NUL in name", unknown(5, std::string("a\0", 2)), Error::InvalidUnknownFormat},
      {"name of 1024 bytes", unknown(5, std::string(1'024, 'n')), std::nullopt},
      {"name of 1025 bytes", unknown(5, std::string(1'025, 'n')), Error::LimitExceeded},
      {"estimate above 8 MiB", {5, std::nullopt, 8'388'609, std::nullopt}, Error::LimitExceeded},
      {"bytes above 8 MiB", {5, std::nullopt, std::nullopt, zero_bytes(8'388'609)}, Error::LimitExceeded},
      {"estimate checked though bytes present", {5, std::nullopt, 8'388'609, zero_bytes(1)}, Error::LimitExceeded},
      {"no name", unknown(5), std::nullopt},
  };
  for (const auto& c : cases) {
    ClipboardParts parts;
    parts.unknown_formats.push_back(c.format);
    auto result = assemble_clipboard_data(std::move(parts));
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), *c.error) << c.what;
    } else {
      EXPECT_TRUE(result.has_value()) << c.what;
    }
  }
}

TEST(AssembleClipboardData, TotalCountsBytesOverEstimateAndName) {
  ClipboardLimits limits;
  limits.max_total_bytes = 14;  // "abc" + 10 bytes + name "X"
  // The estimate is the only thing that varies; the real content always adds up to 3 + 10 + 1 =
  // 14.
  auto parts_with = [](std::uint64_t estimate) {
    ClipboardParts parts = text_parts("abc");
    parts.unknown_formats.push_back({7, "X", estimate, zero_bytes(10)});
    return parts;
  };
  EXPECT_TRUE(assemble_clipboard_data(parts_with(1'000), limits).has_value());
  limits.max_total_bytes = 13;
  // The low estimate of 1 does not help: the ten bytes present are counted, so the total is still
  // 14 against 13.
  EXPECT_EQ(assemble_error(parts_with(1), limits), Error::LimitExceeded);

  // Without bytes the estimate counts.
  ClipboardParts estimate_only;
  estimate_only.unknown_formats.push_back({7, std::nullopt, 14, std::nullopt});
  EXPECT_EQ(assemble_error(std::move(estimate_only), limits), Error::LimitExceeded);
}

TEST(AssembleClipboardData, ElevenFullUnknownFormatsExceedTheTotal) {
  ClipboardParts parts;
  // Each format sits exactly at its own 8 MiB limit and is valid alone, so only the sum of 88 MiB
  // can cause the refusal.
  for (std::uint32_t i = 0; i < 11; ++i) {
    parts.unknown_formats.push_back({0xC000 + i, std::nullopt, 8'388'608, std::nullopt});
  }
  EXPECT_EQ(assemble_error(std::move(parts)), Error::LimitExceeded);
}

TEST(AssembleClipboardData, ImageAddsItsFormatTextToTheTotal) {
  ClipboardLimits limits;
  limits.max_total_bytes = 16 + 10;  // one short of pixels + "image/bgra8"
  ClipboardParts parts;
  parts.image = image_2x2();
  EXPECT_EQ(assemble_error(std::move(parts), limits), Error::LimitExceeded);
  // 16 pixel bytes and the 11 characters of the format text make 27, which just fits.
  limits.max_total_bytes = 16 + 11;
  ClipboardParts fits;
  fits.image = image_2x2();
  EXPECT_TRUE(assemble_clipboard_data(std::move(fits), limits).has_value());
}

TEST(AssembleClipboardData, HtmlCountsTowardsTotalAndLimit) {
  auto html = build_cf_html_document("b", 8'388'608).value();  // 170 bytes
  ClipboardLimits limits;
  limits.max_html_bytes = 169;
  ClipboardParts parts;
  parts.html = html;
  EXPECT_EQ(assemble_error(std::move(parts), limits), Error::LimitExceeded);

  // The default limits come back first, so that the HTML limit of 169 cannot be the reason for the
  // next refusal.
  limits = {};
  // The HTML's 170 bytes and the 3 of the text make 173, one above this total.
  limits.max_total_bytes = 170 + 2;
  ClipboardParts with_text = text_parts("abc");
  with_text.html = html;
  EXPECT_EQ(assemble_error(std::move(with_text), limits), Error::LimitExceeded);
}

TEST(ClipboardData, CopyIsDeepAndEqual) {
  ClipboardParts parts = text_parts("hello");
  parts.image = image_2x2();
  parts.file_paths = {"C:\\a.txt"};
  auto data = assemble_clipboard_data(std::move(parts)).value();
  ClipboardData copy = data;
  EXPECT_EQ(copy, data);
  // take_parts is called on an rvalue and empties only the copy; the checks on data below would
  // fail if the two shared their content.
  ClipboardParts taken = std::move(copy).take_parts();
  EXPECT_EQ(taken.text, "hello");
  EXPECT_EQ(data.text(), "hello");
  EXPECT_EQ(data.image()->pixels().size(), 16u);
}

TEST(ClipboardDataKinds, ImageFromUnknownFormats) {
  struct Case {
    UnknownFormatSummary format;
    bool image;
  };
  // Ids 2, 8 and 17 count as images without a name, while 0xC001 is judged by its name. The whole
  // name has to match: "Png" counts, "PNGX" and "PNG+" do not. The prefix "image/" is not enough
  // either, as "image/webp" counts and "image/png" does not.
  const std::vector<Case> cases = {
      {unknown(2), true},
      {unknown(8), true},
      {unknown(17), true},
      {unknown(0xC001, "image/webp"), true},
      {unknown(0xC001, "Png"), true},
      {unknown(0xC001, "cf_tiff"), true},
      {unknown(0xC001, "PNG+"), false},
      {unknown(0xC001, "PNGX"), false},
      {unknown(0xC001, "image/png"), false},
      {unknown(3), false},
  };
  for (const auto& c : cases) {
    ClipboardParts parts;
    parts.unknown_formats.push_back(c.format);
    auto kinds = clipboard_data_kinds(assemble_clipboard_data(std::move(parts)).value());
    EXPECT_EQ(kinds.image, c.image) << c.format.format_id << " " << c.format.name.value_or("");
    // The format stays listed as unknown even when it also marks the data as an image.
    EXPECT_TRUE(kinds.unknown_formats);
    EXPECT_FALSE(kinds.text || kinds.html || kinds.file_paths);
  }
}

TEST(ClipboardDataKinds, PresenceFlags) {
  ClipboardParts parts = text_parts("t");
  parts.html = build_cf_html_document("h", 1'000).value();
  parts.file_paths = {"p"};
  auto kinds = clipboard_data_kinds(assemble_clipboard_data(std::move(parts)).value());
  // Text, HTML and file paths were given, so the two false flags are the image and the unknown
  // formats.
  EXPECT_EQ(kinds, (ClipboardDataKinds{true, true, false, true, false}));
}

TEST(FilePathTexts, KeepsValidAndReplacesBrokenSequences) {
  const std::vector<std::string> paths = {"C:\\a", "\xE3\x83\x86", "x\xED\xB0\x80y"};
  const auto texts = file_path_texts(paths);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "C:\\a");
  EXPECT_EQ(texts[1], "\xE3\x83\x86");
  // The three bytes of the lone surrogate become a single U+FFFD, not one for each byte, and the
  // characters around them stay.
  EXPECT_EQ(texts[2], "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace rararodar
