/*
 * Checks how X11 target names and bytes turn into Windows clipboard formats and back, by passing
 * byte strings in and comparing what comes out. classify_target and the target filter decide what
 * a name means, windows_bytes_from_target covers the reading direction, and
 * offered_targets_for_format covers publishing; several tests send one value through both
 * directions. Bad input is expected back as a FormatConversionError. The tests share no state, so
 * their order does not matter. The last test is of another kind: it searches the source tree for
 * X11 includes.
 */
#include "platform/x11/x11_clipboard_formats.h"
#include "formats/cf_html.h"
#include "formats/png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace rararodar {
namespace {

using namespace std::string_literals;

// Published bytes are handed to the conversions as shared pointers to const strings, so several
// targets can point at one buffer; this wraps a literal that way.
std::shared_ptr<const std::string> shared(std::string bytes) {
  return std::make_shared<const std::string>(std::move(bytes));
}

// Writes each UTF-16 unit low byte first: é (0x00E9) becomes E9 00, and 🎌, a surrogate pair,
// becomes two units or four bytes. Units are not checked, so a lone surrogate passes through,
// which the malformed-text cases need.
std::string le_bytes(std::u16string_view units) {
  std::string out;
  for (char16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

TEST(X11ClipboardFormatsTest, TargetsAreClassifiedAsProtocolAliasesOrFormats) {
  struct Case {
    std::string target;
    TargetKind kind;
    ClipboardFormat format;
    // Set for Content targets without a predefined number, whose format is then 0. A Content
    // target has one or the other; Meta and Alias targets have neither.
    std::string registered_name;
  };
  const Case cases[] = {
      {"TARGETS", TargetKind::Meta, 0, ""},
      {"TIMESTAMP", TargetKind::Meta, 0, ""},
      {"MULTIPLE", TargetKind::Meta, 0, ""},
      {"SAVE_TARGETS", TargetKind::Meta, 0, ""},
      {"DELETE", TargetKind::Meta, 0, ""},
      {"INCR", TargetKind::Meta, 0, ""},
      {"x-kde-passwordManagerHint", TargetKind::Meta, 0, ""},
      {"TEXT", TargetKind::Alias, 0, ""},
      {"COMPOUND_TEXT", TargetKind::Alias, 0, ""},
      {"text/plain", TargetKind::Alias, 0, ""},
      {"text/plain;charset=ISO-8859-1", TargetKind::Alias, 0, ""},
      {"UTF8_STRING", TargetKind::Content, CF_UNICODETEXT, ""},
      {"text/plain;charset=UTF-8", TargetKind::Content, CF_UNICODETEXT, ""},
      {"STRING", TargetKind::Content, CF_TEXT, ""},
      {"text/html", TargetKind::Content, 0, "HTML Format"},
      {"text/uri-list", TargetKind::Content, CF_HDROP, ""},
      {"x-special/gnome-copied-files", TargetKind::Content, CF_HDROP, ""},
      {"image/png", TargetKind::Content, 0, "PNG"},
      {"image/bmp", TargetKind::Content, CF_DIB, ""},
      {"image/x-MS-bmp", TargetKind::Content, CF_DIB, ""},
      {"image/jpeg", TargetKind::Content, 0, "image/jpeg"},
      {"chromium/x-web-custom-data", TargetKind::Content, 0, "chromium/x-web-custom-data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const TargetMeaning meaning = classify_target(c.target);
    EXPECT_EQ(meaning.kind, c.kind);
    EXPECT_EQ(meaning.predefined_format, c.format);
    EXPECT_EQ(meaning.registered_name, c.registered_name);
  }
}

TEST(X11ClipboardFormatsTest, OtherEncodingsOfAPictureReadAsPngOrBmpAreNotFormats) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    Names offered;
    // Compared element by element, so the filter must also leave the surviving names in the order
    // they were offered.
    Names kept;
  };
  // One picture name that is read, PNG or BMP, is enough to drop the other encodings: image/jpeg
  // goes in the first case and stays in the last. Vector drawings are no other encoding of the
  // pixels, so image/svg+xml stays beside image/png while image/tiff goes.
  const std::vector<Case> cases = {
      // What Qt offers for one copied image.
      {"Qt image",
       {"application/x-qt-image", "image/png", "image/bmp", "image/cur", "image/ico", "image/jpeg", "image/jpg",
        "image/pbm", "BITMAP", "image/pgm", "image/ppm", "PIXMAP", "image/xbm", "image/xpm", "TARGETS", "MULTIPLE",
        "TIMESTAMP", "SAVE_TARGETS"},
       {"image/png", "image/bmp", "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"}},
      {"BMP only", {"image/x-MS-bmp", "image/webp", "PIXMAP"}, {"image/x-MS-bmp"}},
      // Text, drawings and formats of other kinds beside the picture stay.
      {"drawing with a rendering",
       {"image/svg+xml", "image/x-inkscape-svg", "image/x-emf", "image/png", "image/tiff", "UTF8_STRING",
        "application/x-custom"},
       {"image/svg+xml", "image/x-inkscape-svg", "image/x-emf", "image/png", "UTF8_STRING", "application/x-custom"}},
      // Without a picture that we read, every encoding is a format of its own.
      {"no PNG or BMP", {"image/jpeg", "PIXMAP", "UTF8_STRING"}, {"image/jpeg", "PIXMAP", "UTF8_STRING"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(targets_without_other_picture_encodings(c.offered), c.kept);
  }
}

TEST(X11ClipboardFormatsTest, UriListsGiveLocalPathsOnly) {
  // Each line tries one rule: a comment, an escaped space, the localhost host with a bare LF
  // ending, an upper-case scheme with a single slash, a foreign host, another scheme, an escape
  // cut short, an escaped NUL, and an empty line.
  const std::string list =
      "# copied by a file manager\r\n"
      "file:///home/user/My%20File.txt\r\n"
      "file://localhost/srv/%E6%97%A5%E6%9C%AC.txt\n"
      "FILE:/tmp/short-form\r\n"
      "file://otherhost/share/remote.txt\r\n"
      "https://example.invalid/page\r\n"
      "file:///bad%2\r\n"
      "file:///with%00nul\r\n"
      "\r\n";
  // A bad entry is skipped without failing the list: %2 and %00 cost their own lines, and the
  // three good paths still come back in order.
  EXPECT_EQ(paths_from_uri_list(list),
            (std::vector<std::string>{"/home/user/My File.txt", "/srv/日本.txt", "/tmp/short-form"}));
}

TEST(X11ClipboardFormatsTest, PathsSurviveTheTripThroughUriListsAndDropFiles) {
  // The characters #, % and ? have a meaning of their own in a URI, so a writer that left them
  // bare would make the reader cut or misread the path.
  const std::vector<std::string> paths = {"/tmp/a b#c%d?.txt", "/home/ユーザー/ファイル", "/x"};
  EXPECT_EQ(paths_from_uri_list(uri_list_from_paths(paths)), paths);
  const std::string block = drop_files_from_paths(paths).value();
  // The list starts after the 20-byte header. Each path ends in one NUL unit and one more NUL
  // closes the list, hence the two zeros after /x.
  EXPECT_EQ(block.substr(20), le_bytes(u"/tmp/a b#c%d?.txt\0/home/ユーザー/ファイル\0/x\0\0"s));
  EXPECT_EQ(paths_from_drop_files(block).value(), paths);
  // The first line names the action and LF separates the entries, with none after the last one,
  // unlike the CRLF of a URI list.
  EXPECT_EQ(gnome_copied_files_from_paths({"/x y"}), "copy\nfile:///x%20y");
}

TEST(X11ClipboardFormatsTest, DropFilesBlocksAreCheckedBeforeUse) {
  // The first field, 0x14 = 20, is the offset of the path list, and the field at byte 16 tells its
  // width: 0 here means one byte per character, 1 in the header below means UTF-16.
  const std::string narrow = "\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0/a\0/b\0\0"s;
  EXPECT_EQ(paths_from_drop_files(narrow).value(), (std::vector<std::string>{"/a", "/b"}));
  const std::string wide_header = "\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0"s;
  EXPECT_EQ(paths_from_drop_files(wide_header + "\0\0"s).error(), FormatConversionError::Malformed);  // no entry
  // A high surrogate with no partner has no UTF-8 form, so the whole block is refused and no
  // damaged path is returned.
  EXPECT_EQ(paths_from_drop_files(wide_header + le_bytes(u"\xD800\0\0"s)).error(), FormatConversionError::Malformed);
  // The list offset becomes 255 in a block of 20 bytes. It comes from another program and has to
  // be compared with the block's size before it is followed.
  EXPECT_EQ(paths_from_drop_files("\xFF\0\0\0"s + wide_header.substr(4)).error(), FormatConversionError::Malformed);
  EXPECT_EQ(paths_from_drop_files("short").error(), FormatConversionError::Malformed);
}

TEST(X11ClipboardFormatsTest, BmpFilesAndDibsConvertWithTheirPixelOffsets) {
  // 40-byte header with BI_BITFIELDS: three masks sit between the header and the pixels.
  std::string dib(40 + 12 + 4, '\0');
  // The fields are written at their byte offsets: header size at 0, width at 4, height at 8,
  // planes at 12, bits per pixel at 14 and compression at 16, where 3 is BI_BITFIELDS.
  dib[0] = 40;
  dib[4] = 1;
  dib[8] = 1;
  dib[12] = 1;
  dib[14] = 32;
  dib[16] = 3;
  // Marks the first pixel byte, at 40 + 12 = 52, so that an offset that forgets the masks shows up
  // as different bytes.
  dib[52] = 'p';
  const std::string bmp = bmp_from_dib(dib).value();
  // The file size is 14 + 56 = 70 = 0x46, and the pixels start at 14 + 40 + 12 = 66 = 0x42.
  // Without the masks the offset would be 54.
  EXPECT_EQ(bmp.substr(0, 14), "BM\x46\0\0\0\0\0\0\0\x42\0\0\0"s);
  EXPECT_EQ(dib_from_bmp(bmp).value(), dib);

  // A writer that leaves a gap before the pixels: the gap goes.
  std::string gapped = bmp.substr(0, 14 + 52) + "GAP!" + bmp.substr(14 + 52);
  // The pixel offset moves from 66 to 70 to pass over the gap. The size field still says 70
  // although the file now has 74 bytes, and the conversion must not depend on it.
  gapped[10] = static_cast<char>(14 + 52 + 4);
  EXPECT_EQ(dib_from_bmp(gapped).value(), dib);

  EXPECT_EQ(dib_from_bmp("XM" + bmp.substr(2)).error(), FormatConversionError::Malformed);
  std::string pixels_inside_header = bmp;
  // Offset 20 lies before the end of the headers at 66, so following it would take header bytes
  // for pixels.
  pixels_inside_header[10] = 20;
  EXPECT_EQ(dib_from_bmp(pixels_inside_header).error(), FormatConversionError::Malformed);
}

TEST(X11ClipboardFormatsTest, TextConvertsToUtf16AndLatin1) {
  // The text ends at its first NUL, so the tail is dropped, and a two-byte terminator is added: 1
  // + 1 + 2 units give 8 bytes, then 2 more.
  EXPECT_EQ(windows_bytes_from_target(TargetConversion::Utf8Text, "a日🎌\0tail"s, 100).value(),
            le_bytes(u"a日🎌") + "\0\0"s);
  // C3 opens a two-byte sequence, but 28 cannot continue it.
  EXPECT_EQ(windows_bytes_from_target(TargetConversion::Utf8Text, "\xC3\x28", 100).error(),
            FormatConversionError::Malformed);
  // Text from a Latin-1 target comes out as UTF-8 with a one-byte terminator: E9 becomes the two
  // bytes of é.
  EXPECT_EQ(windows_bytes_from_target(TargetConversion::Latin1Text, "caf\xE9", 100).value(), "café\0"s);
  EXPECT_EQ(utf8_from_windows_text(le_bytes(u"ok\0ignored"s)).value(), "ok");
  EXPECT_EQ(utf8_from_windows_text(le_bytes(u"\xDC00")).error(), FormatConversionError::Malformed);
  // A character outside Latin-1 turns into a question mark and does not fail the conversion.
  EXPECT_EQ(latin1_from_utf8("é日"), "\xE9?");
  // A Japanese text of the largest size a reader takes fits the raw limit for it.
  const std::uint64_t max = 2 * 1'000'000 + 2;
  EXPECT_GE(target_bytes_limit(TargetConversion::Utf8Text, max), 3u * 1'000'000);
}

TEST(X11ClipboardFormatsTest, HtmlGetsTheClipboardHeaderOnReadAndLosesItOnWrite) {
  const std::string html = "<b>日本</b>";
  // The same HTML comes plain, with a UTF-8 byte order mark, as UTF-16 with its mark, and with a
  // trailing NUL. All four must end as the same fragment.
  for (const std::string& delivered :
       {html, "\xEF\xBB\xBF"s + html, "\xFF\xFE"s + le_bytes(u"<b>日本</b>"), html + "\0"s}) {
    const std::string document = windows_bytes_from_target(TargetConversion::Html, delivered, 4096).value();
    ASSERT_TRUE(document.ends_with('\0'));
    // The terminator belongs to the clipboard form and not to the document, so it is taken off
    // before parsing.
    EXPECT_EQ(cf_html_fragment(parse_cf_html(document.substr(0, document.size() - 1), 4096).value()), html);
    auto offered = offered_targets_for_format(0xC001, "HTML Format", shared(document)).value();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].name, "text/html");
    EXPECT_EQ(*offered[0].bytes, html);
  }
  // The HTML itself has 13 bytes and would fit in 50; the limit applies to the finished document
  // with its header.
  EXPECT_EQ(windows_bytes_from_target(TargetConversion::Html, html, 50).error(), FormatConversionError::TooLarge);
  EXPECT_EQ(offered_targets_for_format(0xC001, "HTML Format", shared("not a document")).error(),
            FormatConversionError::Malformed);
}

// HTML that another program already marked with fragment comments (as office programs do) is kept whole in
// the document, gets no comments of ours, and its own pair marks the fragment, in the header as well.
TEST(X11ClipboardFormatsTest, HtmlWithItsOwnFragmentCommentsKeepsThem) {
  struct Case {
    std::string offered;
    std::string fragment;
  };
  // The pair is the first start comment and the first end comment after it, so the third case
  // gives a and leaves b outside. An end without a start, a start without an end, or the two in
  // the wrong order count as no pair.
  const Case cases[] = {
      {"<html><body><!--StartFragment--><p>x</p><!--EndFragment--></body></html>", "<p>x</p>"},
      {"<p><!--StartFragment-->hi<!--EndFragment--></p>", "hi"},
      {"<!--StartFragment-->a<!--EndFragment-->b<!--EndFragment-->", "a"},
      // Without a complete pair the whole text is the fragment.
      {"a<!--EndFragment-->b", "a<!--EndFragment-->b"},
      {"a<!--StartFragment-->b", "a<!--StartFragment-->b"},
      {"<!--EndFragment--><!--StartFragment-->", "<!--EndFragment--><!--StartFragment-->"},
  };
  for (const auto& c : cases) {
    const std::string bytes = windows_bytes_from_target(TargetConversion::Html, c.offered, 4096).value();
    ASSERT_TRUE(bytes.ends_with('\0')) << c.offered;
    const std::string document = bytes.substr(0, bytes.size() - 1);
    const CfHtml html = parse_cf_html(document, 4096).value();
    EXPECT_EQ(cf_html_fragment(html), c.fragment) << c.offered;
    // The wrapper goes around the offered text even when that text has html and body tags of its
    // own, as in the first case.
    EXPECT_EQ(document.substr(html.start_html(), html.end_html() - html.start_html()),
              "<html><body>" + c.offered + "</body></html>")
        << c.offered;
    const std::string_view header = std::string_view(document).substr(0, html.start_html());
    // The header is read separately because its offsets could disagree with the comments in the
    // text, and another reader may rely on either.
    EXPECT_EQ(read_cf_html_header_field(header, "StartFragment"), html.start_fragment()) << c.offered;
    EXPECT_EQ(read_cf_html_header_field(header, "EndFragment"), html.end_fragment()) << c.offered;
    // Publishing the document again gives the fragment alone: the first case comes back as the
    // paragraph, without the tags around it.
    EXPECT_EQ(*offered_targets_for_format(0xC001, "HTML Format", shared(bytes)).value().at(0).bytes, c.fragment)
        << c.offered;
  }
}

TEST(X11ClipboardFormatsTest, PublishedFormatsMapToTheirTargets) {
  // On Windows CF_BITMAP stands for a bitmap handle, so there are no bytes of it to offer.
  EXPECT_EQ(offered_targets_for_format(CF_BITMAP, "", shared("x")).error(), FormatConversionError::Unsupported);
  EXPECT_EQ(offered_targets_for_format(0xC005, "", shared("x")).error(), FormatConversionError::Unsupported);
  // A registered format may not take the name of a protocol target, or its bytes would stand where
  // requestors expect the list of targets.
  EXPECT_EQ(offered_targets_for_format(0xC005, "TARGETS", shared("x")).error(), FormatConversionError::Unsupported);
  auto custom = offered_targets_for_format(0xC005, "application/x-custom", shared("\x01\x02")).value();
  ASSERT_EQ(custom.size(), 1u);
  EXPECT_EQ(custom[0].name, "application/x-custom");
  auto text = offered_targets_for_format(CF_UNICODETEXT, "", shared(le_bytes(u"é") + "\0\0"s)).value();
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0].name, "UTF8_STRING");
  // Compares the pointers and not the text: both UTF-8 targets must hold the same buffer.
  EXPECT_EQ(text[0].bytes, text[1].bytes);  // shared, not copied
  EXPECT_EQ(*text[2].bytes, "\xE9");
}

// Most programs read a picture only as PNG: a DIB is offered as BMP and as a PNG of the same pixels, made when
// asked for. The DIB here is 24-bit and bottom-up, so the PNG's rows and channels are turned.
TEST(X11ClipboardFormatsTest, APublishedDibIsOfferedAsBmpAndAsPngOfItsPixels) {
  std::string dib(40, '\0');
  dib[0] = 40;
  dib[4] = 2;
  dib[8] = 2;
  dib[12] = 1;
  dib[14] = 24;
  // Rows of 6 bytes padded to 8, the lower row first; pixels in blue, green, red.
  dib += "\x10\x20\x30\x40\x50\x60\0\0"s;
  dib += "\x01\x02\x03\x04\x05\x06\0\0"s;
  // The same block goes in under both numbers: the conversion has to follow the size field in the
  // header, 40 here, and not the format's name.
  for (const ClipboardFormat format : {CF_DIB, CF_DIBV5}) {
    SCOPED_TRACE(format);
    auto offered = offered_targets_for_format(format, "", shared(dib)).value();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "image/bmp");
    EXPECT_EQ(*offered[0].bytes, bmp_from_dib(dib).value());
    EXPECT_EQ(offered[1].name, "image/png");
    // No bytes yet but a function that makes them, so publishing a DIB does not pay for PNG
    // encoding nobody asks for.
    EXPECT_EQ(offered[1].bytes, nullptr);
    ASSERT_TRUE(offered[1].make_bytes);
    const std::string png = offered[1].make_bytes().value();
    const Bgra8Image image = decode_png_image(std::as_bytes(std::span(png.data(), png.size())), 1024).value();
    EXPECT_EQ(image.width(), 2u);
    EXPECT_EQ(image.height(), 2u);
    // The upper row, stored last in the DIB, comes first; the two padding bytes are gone and each
    // pixel has gained an opaque alpha of FF.
    const std::string expected = "\x01\x02\x03\xFF\x04\x05\x06\xFF\x10\x20\x30\xFF\x40\x50\x60\xFF"s;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.pixels().data()), image.pixels().size()), expected);
  }
  // Pixels that end early: the BMP file is only a header away, but no PNG can be made of them.
  const std::string truncated = dib.substr(0, dib.size() - 4);
  auto offered = offered_targets_for_format(CF_DIB, "", shared(truncated)).value();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1].make_bytes().error(), FormatConversionError::Malformed);
}

// The rest of the program reaches the desktop only through the platform layer.
TEST(X11ClipboardFormatsTest, NoX11HeaderIsIncludedOutsideThePlatformLayer) {
  const std::filesystem::path root = RARARODAR_SOURCE_DIR;
  // The search runs over the raw text, comments included, so a comment that spells out such an
  // include would be reported too.
  const std::regex x11_include(R"(#\s*include\s*[<"](xcb/|X11/))");
  std::vector<std::string> offenders;
  for (const char* folder : {"src", "tests", "bench"}) {
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cpp" && extension != ".hpp" && extension != ".cc") continue;
      const std::filesystem::path relative = std::filesystem::relative(entry.path(), root);
      // The exemption covers src/platform/ alone. The platform tests are searched like the rest
      // and have to reach X11 through helper classes.
      if (relative.string().starts_with("src/platform/")) continue;
      std::ifstream file(entry.path());
      const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (std::regex_search(text, x11_include)) offenders.push_back(relative.string());
    }
  }
  // The streamed message is evaluated when the check fails, and then the list has a first element.
  EXPECT_TRUE(offenders.empty()) << offenders.front();
}

}  // namespace
}  // namespace rararodar
