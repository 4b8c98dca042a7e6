#include "clipboard/system_clipboard_port.h"

#include "formats/cf_dib.h"
#include "formats/cf_hdrop.h"
#include "formats/cf_text.h"
#include "platform/memory/memory_clipboard_system.h"
#include "support/fixture_bytes.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using Entry = MemoryClipboardSystem::Entry;
using test::bytes_of;
using test::dib_of_bitmap_file;
using test::read_fixture;

std::vector<std::byte> unicode(std::string_view text) { return encode_unicode_text(text).value(); }

std::vector<std::byte> html_block(std::string_view fragment) {
  const CfHtml html = build_cf_html_document(fragment, 8'388'608).value();
  const std::string& document = html.document();
  std::vector<std::byte> bytes;
  for (char c : document) bytes.push_back(static_cast<std::byte>(c));
  bytes.push_back(std::byte{0});
  return bytes;
}

class WindowsClipboardTest : public ::testing::Test {
 protected:
  // Waits are recorded, not slept.
  SystemClipboardPort make_port(ClipboardLimits limits = {}) {
    return SystemClipboardPort(system_, limits, [this](std::chrono::milliseconds ms) { waits_.push_back(ms); });
  }
  ClipboardFormat html_format() { return system_.register_format("HTML Format").value(); }
  ClipboardFormat png_format() { return system_.register_format("PNG").value(); }

  MemoryClipboardSystem system_;
  std::vector<std::chrono::milliseconds> waits_;
};

TEST_F(WindowsClipboardTest, ReadsEveryInterpretedFormatAndKeepsOthers) {
  const ClipboardFormat custom = system_.register_format("text/x-custom").value();
  system_.place({
      {CF_UNICODETEXT, unicode("hello \xE6\x97\xA5")},
      {7, bytes_of({'h', 0})},  // CF_OEMTEXT, not interpreted
      {html_format(), html_block("<b>hi</b>")},
      {CF_HDROP, encode_file_drop(std::vector<std::string>{"/tmp/a", "/tmp/b"}).value()},
      {CF_DIB, dib_of_bitmap_file(read_fixture("bmp3_24.bmp"))},
      {png_format(), read_fixture("png_rgba16.png")},
      {custom, bytes_of({1, 2, 3})},
      {14, std::nullopt},  // a handle-only format
  });
  auto port = make_port();
  auto data = port.read_clipboard_item();
  ASSERT_TRUE(data.has_value()) << data.error();
  EXPECT_EQ(data->text(), "hello \xE6\x97\xA5");
  ASSERT_TRUE(data->html().has_value());
  EXPECT_EQ(cf_html_fragment(*data->html()), "<b>hi</b>");
  EXPECT_EQ(data->file_paths(), (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
  ASSERT_TRUE(data->image().has_value());
  EXPECT_EQ(data->image()->width(), 3u);
  // The DIB won and the PNG is not kept: only the formats the program does not read are listed.
  EXPECT_EQ(data->unknown_formats(),
            (std::vector<UnknownFormatSummary>{{7, "format-7", std::nullopt, bytes_of({'h', 0})},
                                               {custom, "text/x-custom", std::nullopt, bytes_of({1, 2, 3})},
                                               {14, "format-14", std::nullopt, std::nullopt}}));
  EXPECT_FALSE(system_.is_open());
  EXPECT_TRUE(waits_.empty());
}

TEST_F(WindowsClipboardTest, ImageChoiceOrderAndRawFallback) {
  // DIBV5 first, then DIB, then PNG; a broken one leaves the next to try.
  system_.place({{CF_DIB, dib_of_bitmap_file(read_fixture("bmp3_24.bmp"))},
                 {CF_DIBV5, dib_of_bitmap_file(read_fixture("bmp5_32_alpha.bmp"))}});
  auto port = make_port();
  EXPECT_EQ(port.read_clipboard_item()->image()->pixels()[23], std::byte{128});

  system_.place({{CF_DIBV5, bytes_of({1, 2, 3})}, {png_format(), read_fixture("png_gray8.png")}});
  auto from_png = port.read_clipboard_item();
  ASSERT_TRUE(from_png.has_value());
  EXPECT_EQ(from_png->image()->width(), 2u);
  EXPECT_TRUE(from_png->unknown_formats().empty());

  // Nothing decodes: the raw image formats are kept with their bytes, in the order DIBV5, DIB, PNG.
  system_.place({{png_format(), bytes_of({9})}, {CF_DIB, bytes_of({8})}, {CF_BITMAP, std::nullopt}});
  auto raw = port.read_clipboard_item();
  ASSERT_TRUE(raw.has_value());
  EXPECT_FALSE(raw->image().has_value());
  EXPECT_EQ(raw->unknown_formats(), (std::vector<UnknownFormatSummary>{{CF_DIB, "CF_DIB", 1, bytes_of({8})},
                                                                       {png_format(), "PNG", 1, bytes_of({9})}}));
  EXPECT_TRUE(clipboard_data_kinds(*raw).image);
}

TEST_F(WindowsClipboardTest, TextRules) {
  auto port = make_port();
  // CF_TEXT only when there is no Unicode text.
  system_.place({{CF_TEXT, bytes_of({'a', 0})}, {CF_UNICODETEXT, unicode("b")}});
  EXPECT_EQ(port.read_clipboard_item()->text(), "b");
  system_.place({{CF_TEXT, bytes_of({'a', 0})}});
  EXPECT_EQ(port.read_clipboard_item()->text(), "a");
  // A broken Unicode text leaves the text absent; CF_TEXT is not tried instead.
  system_.place({{CF_UNICODETEXT, bytes_of({'b', 0})}, {CF_TEXT, bytes_of({'a', 0})}, {20, bytes_of({1})}});
  auto broken = port.read_clipboard_item();
  ASSERT_TRUE(broken.has_value());
  EXPECT_FALSE(broken->text().has_value());
  // An empty Unicode text fails the whole read; an empty ANSI text is only absent.
  system_.place({{CF_UNICODETEXT, bytes_of({0, 0})}, {20, bytes_of({1})}});
  EXPECT_EQ(port.read_clipboard_item().error(), "clipboard_unavailable");
  system_.place({{CF_TEXT, bytes_of({0})}, {20, bytes_of({1})}});
  EXPECT_FALSE(port.read_clipboard_item()->text().has_value());
}

TEST_F(WindowsClipboardTest, TextOverTheUtf8LimitIsSkippedAndTheRestKept) {
  ClipboardLimits limits;
  limits.max_text_bytes = 8;
  auto port = make_port(limits);
  // Three Japanese characters: 6 bytes of UTF-16 (within 2 x 8 + 2) but 9 bytes of UTF-8.
  system_.place({{CF_UNICODETEXT, unicode("\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5")},
                 {html_format(), html_block("x")},
                 {CF_DIB, dib_of_bitmap_file(read_fixture("bmp3_24.bmp"))}});
  auto data = port.read_clipboard_item();
  ASSERT_TRUE(data.has_value()) << data.error();
  EXPECT_FALSE(data->text().has_value());
  EXPECT_TRUE(data->html().has_value());
  EXPECT_TRUE(data->image().has_value());

  // A UTF-16 block above its own maximum is skipped the same way.
  system_.place({{CF_UNICODETEXT, unicode("abcdefghij")}, {html_format(), html_block("x")}});
  data = port.read_clipboard_item();
  ASSERT_TRUE(data.has_value());
  EXPECT_FALSE(data->text().has_value());
}

TEST_F(WindowsClipboardTest, FormatFailuresLeaveOnlyThatPartOut) {
  std::vector<std::byte> drop = encode_file_drop(std::vector<std::string>(1'025, "p")).value();
  const std::string bad_html = "Version:1.0\r\nStartHTML:5\r\n";
  std::vector<std::byte> html(bad_html.size());
  std::transform(bad_html.begin(), bad_html.end(), html.begin(), [](char c) { return std::byte(c); });
  system_.place({{CF_HDROP, drop}, {html_format(), html}, {CF_UNICODETEXT, unicode("t")}});
  auto port = make_port();
  auto data = port.read_clipboard_item();
  ASSERT_TRUE(data.has_value());
  EXPECT_TRUE(data->file_paths().empty());
  EXPECT_FALSE(data->html().has_value());
  EXPECT_EQ(data->text(), "t");
}

// The user's copy is there but too large: the read says so, not that the clipboard could not be read.
TEST_F(WindowsClipboardTest, ATextOverTheLimitWithNothingElseToKeepIsTooLarge) {
  ClipboardLimits limits;
  limits.max_text_bytes = 8;
  auto port = make_port(limits);
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"over the UTF-8 limit", "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"},
      {"a UTF-16 block over its maximum", "abcdefghij"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system_.place({{CF_UNICODETEXT, unicode(c.text)}});
    auto read = port.read_clipboard_item();
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), CLIPBOARD_TEXT_TOO_LARGE);
  }
  // A read after it that fails otherwise is not told as too large.
  system_.place({{CF_UNICODETEXT, bytes_of({0, 0})}});
  auto read = port.read_clipboard_item();
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), CLIPBOARD_UNAVAILABLE);
}

TEST_F(WindowsClipboardTest, AnImageOverTheLimitWithNothingElseToKeepIsTooLarge) {
  ClipboardLimits limits;
  limits.max_image_bytes = 8;  // smaller than each fixture's pixels and files
  limits.max_unknown_format_bytes = 4;
  auto port = make_port(limits);
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    bool too_large;
  };
  const std::vector<Case> cases = {
      {"PNG", {{png_format(), read_fixture("png_gray8.png")}}, true},
      {"DIB", {{CF_DIB, dib_of_bitmap_file(read_fixture("bmp3_24.bmp"))}}, true},
      {"broken PNG", {{png_format(), bytes_of({1, 2, 3, 4, 5, 6})}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system_.place(c.entries);
    auto read = port.read_clipboard_item();
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.too_large ? CLIPBOARD_TOO_LARGE : CLIPBOARD_UNAVAILABLE);
    // With something else to keep the copy is read without its image.
    auto entries = c.entries;
    entries.push_back({CF_UNICODETEXT, unicode("caption")});
    system_.place(entries);
    auto with_text = port.read_clipboard_item();
    ASSERT_TRUE(with_text.has_value()) << with_text.error();
    EXPECT_EQ(with_text->text(), "caption");
    EXPECT_FALSE(with_text->image().has_value());
  }
}

TEST_F(WindowsClipboardTest, UnknownFormatLimits) {
  ClipboardLimits limits;
  limits.max_unknown_format_bytes = 4;
  auto port = make_port(limits);
  system_.place({{30, bytes_of({1, 2, 3, 4, 5})}, {31, bytes_of({1, 2, 3, 4})}});
  auto data = port.read_clipboard_item();
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->unknown_formats()[0], (UnknownFormatSummary{30, "format-30", std::nullopt, std::nullopt}));
  EXPECT_EQ(data->unknown_formats()[1].bytes, bytes_of({1, 2, 3, 4}));

  std::vector<Entry> many;
  for (std::uint32_t i = 0; i < 300; ++i) many.push_back({0xD000 + i, bytes_of({1})});
  system_.place(many);
  EXPECT_EQ(port.read_clipboard_item().error(), "clipboard_unavailable");
  many.resize(256);
  system_.place(many);
  EXPECT_EQ(port.read_clipboard_item()->unknown_formats().size(), 256u);

  // Raw image formats count against the same limit.
  many.resize(255);
  many.push_back({CF_DIB, bytes_of({1})});
  many.push_back({CF_DIBV5, bytes_of({1})});
  system_.place(many);
  EXPECT_EQ(port.read_clipboard_item().error(), "clipboard_unavailable");
}

TEST_F(WindowsClipboardTest, BusyAfterTenRefusedOpens) {
  system_.place({{CF_UNICODETEXT, unicode("x")}});
  system_.refuse_next_opens(10);
  auto port = make_port();
  EXPECT_EQ(port.read_clipboard_item().error(), "clipboard_busy");
  EXPECT_EQ(system_.open_calls(), 10);
  EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>(9, std::chrono::milliseconds(100)));

  system_.refuse_next_opens(9);
  EXPECT_EQ(port.read_clipboard_item()->text(), "x");
}

TEST_F(WindowsClipboardTest, SequenceChangeDuringTheReadRetriesAtOnce) {
  system_.place({{CF_UNICODETEXT, unicode("x")}});
  system_.change_during_next_opens(3);
  auto port = make_port();
  EXPECT_EQ(port.read_clipboard_item()->text(), "x");
  EXPECT_EQ(system_.open_calls(), 4);
  EXPECT_TRUE(waits_.empty());

  system_.change_during_next_opens(10);
  EXPECT_EQ(port.read_clipboard_item().error(), "clipboard_busy");
  EXPECT_FALSE(system_.is_open());
}

TEST_F(WindowsClipboardTest, RegistrationFailureIsUnavailable) {
  system_.refuse_registration(true);
  auto port = make_port();
  EXPECT_EQ(port.read_clipboard_item().error(), "clipboard_unavailable");
  EXPECT_EQ(system_.open_calls(), 0);
}

ClipboardData sample_data(ClipboardFormat custom) {
  ClipboardParts parts;
  parts.text = "text \xF0\x9F\x98\x80";
  parts.html = build_cf_html_document("<i>x</i>", 8'388'608).value();
  parts.image = decode_dib(dib_of_bitmap_file(read_fixture("bmp5_32_alpha.bmp")), 1'000).value();
  parts.file_paths = {"/home/user/a b.txt", "C:\\x"};
  parts.unknown_formats = {{custom, "text/x-custom", std::nullopt, bytes_of({0, 1, 2})},
                           {7, "format-7", std::nullopt, bytes_of({'h', 0})}};
  return assemble_clipboard_data(std::move(parts)).value();
}

TEST_F(WindowsClipboardTest, PublishThenReadGivesEqualData) {
  const ClipboardFormat custom = system_.register_format("text/x-custom").value();
  auto port = make_port();
  const ClipboardData data = sample_data(custom);
  auto sequence = port.publish_clipboard_item(data);
  ASSERT_TRUE(sequence.has_value()) << sequence.error();
  EXPECT_EQ(*sequence, system_.sequence_number());

  std::vector<ClipboardFormat> formats;
  for (const auto& entry : system_.content()) formats.push_back(entry.format);
  EXPECT_EQ(formats, (std::vector<ClipboardFormat>{CF_UNICODETEXT, html_format(), CF_HDROP, CF_DIB, custom, 7}));
  EXPECT_EQ(system_.content()[1].bytes->back(), std::byte{0});

  auto read_back = port.read_clipboard_item();
  ASSERT_TRUE(read_back.has_value()) << read_back.error();
  // The DIB is BI_RGB, so the image comes back opaque; everything else is equal.
  ClipboardParts expected = ClipboardData(data).take_parts();
  ClipboardParts actual = std::move(*read_back).take_parts();
  EXPECT_EQ(actual.text, expected.text);
  EXPECT_EQ(actual.html, expected.html);
  EXPECT_EQ(actual.file_paths, expected.file_paths);
  EXPECT_EQ(actual.unknown_formats, expected.unknown_formats);
  ASSERT_TRUE(actual.image.has_value());
  auto opaque = expected.image->pixels();
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = std::byte{255};
  EXPECT_EQ(actual.image->pixels(), opaque);
}

TEST_F(WindowsClipboardTest, StoredRegisteredFormatIsPublishedUnderItsNameInALaterProcess) {
  // The item was read in an earlier run, where "text/x-custom" had another number, now taken by another name.
  const ClipboardFormat other = system_.register_format("text/x-other").value();
  const ClipboardFormat custom = system_.register_format("text/x-custom").value();
  ClipboardParts parts;
  parts.unknown_formats = {{other, "text/x-custom", std::nullopt, bytes_of({1})},
                           {0xC0FF, "format-49407", std::nullopt, bytes_of({2})},
                           {7, "format-7", std::nullopt, bytes_of({3})}};
  auto port = make_port();
  ASSERT_TRUE(port.publish_clipboard_item(assemble_clipboard_data(std::move(parts)).value()).has_value());

  std::vector<ClipboardFormat> formats;
  for (const auto& entry : system_.content()) formats.push_back(entry.format);
  EXPECT_EQ(formats, (std::vector<ClipboardFormat>{custom, 0xC0FF, 7}));

  system_.refuse_registration(true);
  ClipboardParts unregistrable;
  unregistrable.unknown_formats = {{other, "text/x-new", std::nullopt, bytes_of({1})}};
  EXPECT_EQ(port.publish_clipboard_item(assemble_clipboard_data(std::move(unregistrable)).value()).error(),
            "clipboard_unavailable");
}

TEST_F(WindowsClipboardTest, OpaqueImageRoundTripsExactly) {
  auto port = make_port();
  ClipboardParts parts;
  parts.image = decode_dib(dib_of_bitmap_file(read_fixture("bmp3_24.bmp")), 1'000).value();
  auto data = assemble_clipboard_data(std::move(parts)).value();
  ASSERT_TRUE(port.publish_clipboard_item(data).has_value());
  EXPECT_EQ(port.read_clipboard_item().value(), data);
}

TEST_F(WindowsClipboardTest, PublishFailures) {
  auto port = make_port();
  system_.place({{CF_UNICODETEXT, unicode("old")}});

  // Nothing to write: unknown formats without bytes.
  ClipboardParts only_summaries;
  only_summaries.unknown_formats = {{40, "x", 10, std::nullopt}};
  EXPECT_EQ(port.publish_clipboard_item(assemble_clipboard_data(std::move(only_summaries)).value()).error(),
            "clipboard_unavailable");
  EXPECT_EQ(system_.open_calls(), 0);

  const ClipboardData data = sample_data(system_.register_format("text/x-custom").value());
  system_.refuse_next_opens(10);
  EXPECT_EQ(port.publish_clipboard_item(data).error(), "clipboard_busy");
  EXPECT_EQ(waits_.size(), 9u);

  system_.refuse_empty(true);
  EXPECT_EQ(port.publish_clipboard_item(data).error(), "clipboard_unavailable");
  system_.refuse_empty(false);
  EXPECT_EQ(system_.content().front().bytes, unicode("old"));
  EXPECT_FALSE(system_.is_open());

  // The second format fails: the first stays on the clipboard.
  system_.refuse_set_format_at(1);
  EXPECT_EQ(port.publish_clipboard_item(data).error(), "clipboard_partial_publish");
  ASSERT_EQ(system_.content().size(), 1u);
  EXPECT_EQ(system_.content()[0].format, CF_UNICODETEXT);
  EXPECT_FALSE(system_.is_open());
}

TEST_F(WindowsClipboardTest, WriteResultListsTheFormatsWritten) {
  auto port = make_port();
  system_.refuse_set_format_at(2);
  auto result = port.write_clipboard_payloads({{1, bytes_of({1})}, {2, bytes_of({2})}, {3, bytes_of({3})}});
  EXPECT_EQ(result.kind, ClipboardWriteResult::Kind::PartiallyWritten);
  EXPECT_EQ(result.formats_written, (std::vector<ClipboardFormat>{1, 2}));
  EXPECT_EQ(result.sequence_number, system_.sequence_number());
}

TEST_F(WindowsClipboardTest, FormatNumbersAreRegisteredOnce) {
  auto port = make_port();
  const auto html = port.html_format_id();
  ASSERT_TRUE(html.has_value());
  system_.refuse_registration(true);
  EXPECT_EQ(port.html_format_id(), html);
  EXPECT_FALSE(port.png_format_id().has_value());
  system_.refuse_registration(false);
  EXPECT_TRUE(port.png_format_id().has_value());
  EXPECT_GE(*html, FIRST_REGISTERED_CLIPBOARD_FORMAT);
}

}  // namespace
}  // namespace rararodar
