/*
 * Runs the X11 clipboard against real clients on a display: xclip, a scripted peer and a second
 * instance of the clipboard itself. Other programs' content must arrive in Windows formats, and
 * content set through open, empty, set_format and close must come back through the targets made
 * from it. Further tests cover changes kept for late readers, which need a listener at the time of
 * the copy, and owners that list targets but never answer. The display has one clipboard for all
 * clients, so tests wait for a change to be seen before they read.
 */
#include "platform/x11/x11_clipboard_system.h"
#include "formats/cf_dib.h"
#include "formats/cf_html.h"
#include "formats/png.h"
#include "platform/x11/x11_clipboard_test_support.h"
#include "platform/x11/x11_test_peer.h"
#include "support/xclip_runner.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <thread>

using namespace std::string_view_literals;

namespace rararodar {
namespace {

using namespace rararodar::test;

// The length is passed because the data contains zero bytes, and a string built from the literal
// alone would end at the first one.
const std::string tiny_png(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xd0\x00\x00\x04\x81\x01\x80"
    "\x2c\x55\xce\xb0\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67);

// Builds the expected CF_HDROP block: a 20-byte header with the list offset 0x14 and the wide flag
// 1, then the list. The caller supplies every NUL, including the second one that closes the list,
// so the literals need the sv suffix to keep them.
std::string drop_files_block(std::u16string_view nul_separated_list) {
  std::string block(
      "\x14\0\0\0"
      "\0\0\0\0"
      "\0\0\0\0"
      "\0\0\0\0"
      "\x01\0\0\0",
      20);
  return block + le_bytes(nul_separated_list);
}

// A 32-bit top-down DIB of width x height with a recognisable pattern.
std::string make_dib(std::uint32_t width, std::uint32_t height) {
  std::string dib(40, '\0');
  auto put32 = [&](size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put32(0, 40);
  put32(4, width);
  // A negative height marks the rows as stored from the top down.
  put32(8, static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)));
  dib[12] = 1;
  dib[14] = 32;
  put32(20, width * height * 4);
  // Rows of 32-bit pixels need no padding, so 3 x 2 gives 40 + 24 = 64 bytes.
  dib.resize(40 + static_cast<size_t>(width) * height * 4);
  // Starts with (40 * 7) & 0xFF = 24 and repeats after 256 bytes, so neighbouring bytes differ and
  // a shift by a few bytes shows.
  for (size_t i = 40; i < dib.size(); ++i) dib[i] = static_cast<char>((i * 7) & 0xFF);
  return dib;
}

// The fixed seed gives the same bytes on each run. Tests offer them as image/png although they are
// no picture, which works because PNG bytes are passed on without being decoded.
std::string random_bytes(size_t count) {
  std::mt19937 generator(42);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// The span points into the string, which must outlive it.
std::span<const std::byte> byte_span(const std::string& bytes) { return std::as_bytes(std::span(bytes)); }

class X11ClipboardSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = X11ClipboardSystem::start();
    ASSERT_TRUE(started.has_value()) << describe(started.error());
    clipboard = std::move(*started);
  }

  // Copies with xclip and waits until our clipboard has seen the new owner.
  void copy_with_xclip(std::string_view data, const std::string& target = "") {
    // Taken before the copy: read afterwards, it might already include the change, and the wait
    // would then look for another one that never comes.
    const std::uint32_t before = clipboard->sequence_number();
    // A failed ASSERT here leaves this helper but not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(xclip_copy(data, target));
    ASSERT_TRUE(wait_for_change(*clipboard, before));
  }

  // Registering a name again gives the same number, so tests can call this wherever they need the
  // format.
  ClipboardFormat registered(std::string_view name) { return clipboard->register_format(name).value(); }

  // Held by pointer so that a test can destroy the clipboard early and watch what its exit does.
  std::unique_ptr<X11ClipboardSystem> clipboard;
};

TEST_F(X11ClipboardSystemTest, ReadsJapaneseTextCopiedByXclipAsUtf16) {
  copy_with_xclip("Grüße, 日本語のテキスト 🎌");
  ASSERT_TRUE(clipboard->open());
  EXPECT_EQ(clipboard->enumerate_formats().value(), std::vector<ClipboardFormat>{CF_UNICODETEXT});
  EXPECT_TRUE(clipboard->format_available(CF_UNICODETEXT));
  // CF_TEXT is not derived from the Unicode text: a reader finds only what the owner's targets
  // stand for.
  EXPECT_FALSE(clipboard->format_available(CF_TEXT));
  auto text = clipboard->read_format(CF_UNICODETEXT, 1024);
  clipboard->close();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(as_string(*text), le_bytes(u"Grüße, 日本語のテキスト 🎌") + std::string(2, '\0'));
}

TEST_F(X11ClipboardSystemTest, ReadsHtmlPngAndUriListCopiedByXclipIntoTheirFormats) {
  struct Case {
    std::string target;
    std::string data;
    std::string format_name;  // empty: CF_HDROP
  };
  // The URI list mixes a comment and a web address with two file entries, so the expected block
  // holds two paths.
  const std::vector<Case> cases = {
      {"text/html", "<p>Hello <b>世界</b></p>", "HTML Format"},
      {"image/png", tiny_png, "PNG"},
      {"text/uri-list", "# comment\r\nfile:///tmp/a%20b.txt\r\nfile://localhost/home/u/%E6%97%A5.txt\r\nhttp://x/y\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    copy_with_xclip(c.data, c.target);
    const ClipboardFormat format = c.format_name.empty() ? CF_HDROP : registered(c.format_name);
    ASSERT_TRUE(clipboard->open());
    EXPECT_EQ(clipboard->enumerate_formats().value(), std::vector<ClipboardFormat>{format});
    auto bytes = clipboard->read_format(format, 1 << 20);
    // Closed before the checks, so a failed ASSERT does not leave the clipboard open.
    clipboard->close();
    ASSERT_TRUE(bytes.has_value());
    const std::string read = as_string(*bytes);
    if (c.target == "text/html") {
      ASSERT_TRUE(read.ends_with('\0'));
      auto document = parse_cf_html(read.substr(0, read.size() - 1), 1 << 20);
      ASSERT_TRUE(document.has_value());
      EXPECT_EQ(cf_html_fragment(*document), c.data);
    } else if (c.target == "image/png") {
      EXPECT_EQ(read, tiny_png);
    } else {
      EXPECT_EQ(read, drop_files_block(u"/tmp/a b.txt\0/home/u/日.txt\0\0"sv));
    }
  }
}

TEST_F(X11ClipboardSystemTest, EveryPublishedTargetReadsBackThroughXclipByteForByte) {
  const std::string html_document = build_cf_html_document("<p>hi <i>there</i></p>", 1 << 20).value().document();
  const std::string dib = make_dib(3, 2);
  const ClipboardFormat custom = registered("application/x-rararodar-test");
  // The length keeps the NUL in the middle and the FF at the end: a custom format must travel as
  // raw bytes.
  const std::string custom_bytes("raw\0bytes\xff", 10);

  ASSERT_TRUE(clipboard->open());
  // Has to come before the first set_format. It takes the clipboard over and gives the change its
  // number; the calls after it must leave that number alone.
  ASSERT_TRUE(clipboard->empty());
  const std::uint32_t published = clipboard->sequence_number();
  ASSERT_TRUE(clipboard->set_format(CF_UNICODETEXT, as_bytes(le_bytes(u"日本語 text café") + std::string(2, '\0'))));
  ASSERT_TRUE(clipboard->set_format(registered("HTML Format"), as_bytes(html_document + '\0')));
  ASSERT_TRUE(clipboard->set_format(CF_HDROP, as_bytes(drop_files_block(u"/tmp/a b.txt\0/x/日\0\0"sv))));
  ASSERT_TRUE(clipboard->set_format(CF_DIB, as_bytes(dib)));
  ASSERT_TRUE(clipboard->set_format(registered("PNG"), as_bytes(tiny_png)));
  ASSERT_TRUE(clipboard->set_format(custom, as_bytes(custom_bytes)));
  clipboard->close();
  EXPECT_EQ(clipboard->sequence_number(), published);

  // The file has 14 + 64 = 78 = 0x4E bytes, and its pixels start at 14 + 40 = 54 = 0x36.
  const std::string bmp_header("BM\x4e\0\0\0\0\0\0\0\x36\0\0\0", 14);
  // Six formats give nine targets. STRING loses the three Japanese characters to question marks
  // but keeps é as E9, text/html carries the fragment without its document, and image/png is the
  // PNG that was set and not one made from the DIB.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"UTF8_STRING", "日本語 text café"},
      {"text/plain;charset=utf-8", "日本語 text café"},
      {"STRING", "??? text caf\xe9"},
      {"text/html", "<p>hi <i>there</i></p>"},
      {"text/uri-list", "file:///tmp/a%20b.txt\r\nfile:///x/%E6%97%A5\r\n"},
      {"x-special/gnome-copied-files", "copy\nfile:///tmp/a%20b.txt\nfile:///x/%E6%97%A5"},
      {"image/bmp", bmp_header + dib},
      {"image/png", tiny_png},
      {"application/x-rararodar-test", custom_bytes},
  };
  std::string listed = xclip_paste("TARGETS").value_or("");
  for (const auto& [target, bytes] : expected) {
    SCOPED_TRACE(target);
    // The newline keeps a target from being found as the beginning of a longer name.
    EXPECT_NE(listed.find(target + "\n"), std::string::npos);
    EXPECT_EQ(xclip_paste(target), bytes);
  }
  EXPECT_NE(listed.find("TIMESTAMP\n"), std::string::npos);
  EXPECT_EQ(xclip_paste("MULTIPLE"), std::nullopt);
  // A picture is not converted to encodings beyond the ones published.
  EXPECT_EQ(xclip_paste("image/jpeg"), std::nullopt);

  // Our own content reads back in the Windows form it was set in, formats in the order set.
  ASSERT_TRUE(clipboard->open());
  // The list names the formats as they were set, not the targets made from them: CF_HDROP stands
  // once although it is offered as two targets.
  EXPECT_EQ(clipboard->enumerate_formats().value(),
            (std::vector<ClipboardFormat>{CF_UNICODETEXT, registered("HTML Format"), CF_HDROP, CF_DIB,
                                          registered("PNG"), custom}));
  EXPECT_EQ(as_string(clipboard->read_format(CF_DIB, 1 << 20).value()), dib);
  clipboard->close();
}

TEST_F(X11ClipboardSystemTest, TenMebibyteImageTravelsInIncrChunksBothWays) {
  // 2048 * 1280 * 4 = 10,485,760 bytes.
  const std::string dib = make_dib(2048, 1280);  // 10 MiB of pixels
  ASSERT_TRUE(clipboard->open());
  ASSERT_TRUE(clipboard->empty());
  ASSERT_TRUE(clipboard->set_format(CF_DIB, as_bytes(dib)));
  clipboard->close();

  auto bmp = xclip_paste("image/bmp");
  ASSERT_TRUE(bmp.has_value());
  ASSERT_EQ(bmp->size(), dib.size() + 14);
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of pixels.
  EXPECT_TRUE(bmp->substr(14) == dib);

  // Set as a DIB alone, the picture is a PNG of the same pixels as well, for the many programs that read only
  // PNG; the PNG is made when asked for, and sent in chunks too.
  const std::string listed = xclip_paste("TARGETS").value_or("");
  EXPECT_NE(listed.find("image/bmp\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("image/png\n"), std::string::npos) << listed;
  // Asked for twice, because a PNG made on request must be there for the next requestor as well.
  for (int reading = 0; reading < 2; ++reading) {
    auto png = xclip_paste("image/png");
    ASSERT_TRUE(png.has_value());
    auto decoded = decode_png_image(byte_span(*png), 64 << 20);
    ASSERT_TRUE(decoded.has_value());
    // Compares decoded pixels, since the bytes of a PNG depend on its encoder.
    EXPECT_TRUE(*decoded == decode_dib(byte_span(dib), 64 << 20).value());
  }

  // A second client reads our content over INCR as well.
  auto other = X11ClipboardSystem::start().value();
  // The other instance receives a BMP file and has to give back the DIB without the 14-byte file
  // header.
  EXPECT_TRUE(read_once(*other, CF_DIB).value() == dib);

  // And we receive 10 MiB from xclip.
  const std::string png = random_bytes(10 << 20);
  copy_with_xclip(png, "image/png");
  EXPECT_TRUE(read_once(*clipboard, registered("PNG")).value() == png);
  // One byte below the content's size is already too little: the data is refused, not shortened.
  EXPECT_EQ(read_once(*clipboard, registered("PNG"), png.size() - 1).error(), ClipboardSystemError::TooLarge);
}

// xclip answers every target with its one content and, while it sends in chunks, drops every other request
// that reaches it. Listening makes us ask for the copy's text at once, which xclip answers with the image.
TEST_F(X11ClipboardSystemTest, XclipGoesOnAnsweringWhileAndAfterItSendsAnImageInChunks) {
  // The callback does nothing. Having a listener is what makes the clipboard fetch the text of
  // each new copy.
  ASSERT_TRUE(clipboard->add_update_listener([](std::uint32_t) {}));
  const std::string png = random_bytes(3 << 20);
  const std::uint32_t before = clipboard->sequence_number();
  copy_with_xclip(png, "image/png");
  const ClipboardFormat png_format = registered("PNG");
  // Images are not kept, so the change is opened as the live content and its bytes still have to
  // come from xclip.
  ASSERT_EQ(clipboard->open_change(before + 1), OpenedContent::Current);
  EXPECT_TRUE(clipboard->format_available(png_format));
  // Cut short by our maximum: the chunks still go on to the end, so xclip is not left waiting for us.
  EXPECT_EQ(clipboard->read_format(png_format, 1 << 20).error(), ClipboardSystemError::TooLarge);
  clipboard->close();
  // Both reads need an xclip that finished the transfer cut short above; one still waiting for its
  // chunks would answer neither.
  for (int read = 0; read < 2; ++read) EXPECT_TRUE(read_once(*clipboard, png_format).value() == png) << read;
}

TEST_F(X11ClipboardSystemTest, TextLargerThanTheReadersMaximumIsTooLarge) {
  copy_with_xclip(std::string(300000, 'a'));
  // 300,000 letters take 600,000 bytes in UTF-16, and the terminator makes 600,002. The maximum
  // includes the terminator, so 600,000 is two bytes short and 600,002 just enough.
  EXPECT_EQ(read_once(*clipboard, CF_UNICODETEXT, 600000).error(), ClipboardSystemError::TooLarge);
  EXPECT_EQ(read_once(*clipboard, CF_UNICODETEXT, 600002).value().size(), 600002u);
}

TEST_F(X11ClipboardSystemTest, MetaTargetsAndTextAliasesAreNotFormatsButOtherTargetsAreRegistered) {
  auto peer = X11TestPeer::start();
  ASSERT_NE(peer, nullptr);
  const std::uint32_t before = clipboard->sequence_number();
  // Mixes protocol targets, text aliases and two kinds of file list. The older list comes first
  // and names another file, so the bytes read later tell which of the two was used.
  ASSERT_TRUE(peer->own_clipboard({{"UTF8_STRING", "text"},
                                   {"TEXT", "text"},
                                   {"COMPOUND_TEXT", "text"},
                                   {"text/plain", "text"},
                                   {"SAVE_TARGETS", ""},
                                   {"DELETE", ""},
                                   {"INCR", ""},
                                   {"application/x-foo", std::string("\x01\x02", 2)},
                                   {"x-special/gnome-copied-files", "copy\nfile:///srv/f"},
                                   {"text/uri-list", "file:///srv/g\r\n"}}));
  ASSERT_TRUE(wait_for_change(*clipboard, before));
  const ClipboardFormat foo = registered("application/x-foo");
  ASSERT_TRUE(clipboard->open());
  // Ten targets come down to three formats in the order offered, with one CF_HDROP for both file
  // lists.
  EXPECT_EQ(clipboard->enumerate_formats().value(), (std::vector<ClipboardFormat>{CF_UNICODETEXT, foo, CF_HDROP}));
  EXPECT_EQ(clipboard->format_name(foo), "application/x-foo");
  EXPECT_EQ(as_string(clipboard->read_format(foo, 16).value()), std::string("\x01\x02", 2));
  // text/uri-list is preferred over the older list, whatever the order offered.
  EXPECT_EQ(as_string(clipboard->read_format(CF_HDROP, 1024).value()), drop_files_block(u"/srv/g\0\0"sv));
  // A format nobody offers is told apart from a failed transfer.
  EXPECT_EQ(clipboard->read_format(CF_DIB, 16).error(), ClipboardSystemError::NotOffered);
  clipboard->close();
}

TEST_F(X11ClipboardSystemTest, ContentMarkedSecretByAPasswordManagerIsOfferedToNobody) {
  auto peer = X11TestPeer::start();
  ASSERT_NE(peer, nullptr);
  struct Case {
    std::string hint;
    bool hidden;
  };
  // The same offer with two hint values: it is the value secret that hides the content, not the
  // presence of the hint.
  for (const Case& c : {Case{"secret", true}, Case{"public", false}}) {
    SCOPED_TRACE(c.hint);
    const std::uint32_t before = clipboard->sequence_number();
    ASSERT_TRUE(peer->own_clipboard({{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", c.hint}}));
    ASSERT_TRUE(wait_for_change(*clipboard, before));
    ASSERT_TRUE(clipboard->open());
    auto formats = clipboard->enumerate_formats();
    auto text = clipboard->read_format(CF_UNICODETEXT, 64);
    clipboard->close();
    ASSERT_TRUE(formats.has_value());
    if (c.hidden) {
      // Hidden content looks like an empty clipboard: listing succeeds with no formats, and a read
      // answers as it would for a format never offered.
      EXPECT_TRUE(formats->empty());
      EXPECT_EQ(text.error(), ClipboardSystemError::NotOffered);
    } else {
      EXPECT_EQ(*formats, std::vector<ClipboardFormat>{CF_UNICODETEXT});
      EXPECT_EQ(as_string(text.value()), le_bytes(u"hunter2") + std::string(2, '\0'));
    }
  }
}

// Owns the clipboard through `peer` and gives the change's number once the peer had time to answer the fetches
// that keep it.
std::uint32_t owned_by(ClipboardSystem& clipboard, X11TestPeer& peer,
                       std::vector<std::pair<std::string, std::string>> targets) {
  const std::uint32_t before = clipboard.sequence_number();
  // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal checks.
  EXPECT_TRUE(peer.own_clipboard(std::move(targets)));
  EXPECT_TRUE(wait_for_change(clipboard, before));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return clipboard.sequence_number();
}

// Text as CF_UNICODETEXT holds it, with its two-byte terminator.
std::string utf16_text(std::u16string_view text) { return le_bytes(text) + std::string(2, '\0'); }

TEST_F(X11ClipboardSystemTest, ChangesKeptForALateReaderGiveTheirOwnContentOnce) {
  // Comes before the copies: a change made while nobody listens is not kept.
  auto listening = clipboard->add_update_listener([](std::uint32_t) {});
  ASSERT_TRUE(listening);
  // Two peers, so that the first change is replaced by another client and its content can no
  // longer be asked of the current owner.
  auto first_owner = X11TestPeer::start();
  auto second_owner = X11TestPeer::start();
  ASSERT_TRUE(first_owner && second_owner);
  const ClipboardFormat html = registered("HTML Format");
  const ClipboardFormat custom = registered("application/x-rararodar-test");
  const std::uint32_t first =
      owned_by(*clipboard, *first_owner,
               {{"UTF8_STRING", "first"}, {"text/html", "<b>first</b>"}, {"application/x-rararodar-test", "raw"}});
  const std::uint32_t second = owned_by(*clipboard, *second_owner, {{"UTF8_STRING", "second"}});
  copy_with_xclip("third");
  const std::uint32_t third = clipboard->sequence_number();

  ASSERT_EQ(clipboard->open_change(first), OpenedContent::Kept);
  EXPECT_EQ(clipboard->enumerate_formats().value(), (std::vector<ClipboardFormat>{CF_UNICODETEXT, html, custom}));
  EXPECT_EQ(as_string(clipboard->read_format(CF_UNICODETEXT, 1024).value()), utf16_text(u"first"));
  auto document = clipboard->read_format(html, 1024);
  ASSERT_TRUE(document.has_value());
  EXPECT_NE(as_string(*document).find("<b>first</b>"), std::string::npos);
  EXPECT_EQ(as_string(clipboard->read_format(custom, 1024).value()), "raw");
  // The text needs 5 * 2 + 2 = 12 bytes. Kept content obeys the reader's maximum just like live
  // content.
  EXPECT_EQ(clipboard->read_format(CF_UNICODETEXT, 4).error(), ClipboardSystemError::TooLarge);
  clipboard->close();

  // Passes over the second change, which is let go unread along with the third.
  ASSERT_EQ(clipboard->open_change(third), OpenedContent::Kept);
  EXPECT_EQ(as_string(clipboard->read_format(CF_UNICODETEXT, 1024).value()), utf16_text(u"third"));
  clipboard->close();
  // Opening a change let it and every earlier one go: they are read as the current content now.
  for (std::uint32_t gone : {first, second, third}) {
    // A number that is no longer kept does not fail to open. The result Current tells the caller
    // that the content may belong to a later change, as it does here for the first and second.
    ASSERT_EQ(clipboard->open_change(gone), OpenedContent::Current);
    EXPECT_EQ(as_string(clipboard->read_format(CF_UNICODETEXT, 1024).value()), utf16_text(u"third"));
    clipboard->close();
  }
}

// A start reads its history before its capture reads the clipboard, which may take seconds: every change made
// meanwhile (here 150, more than a second of copies 20 ms apart, and than the 64 once kept) keeps its own content.
TEST_F(X11ClipboardSystemTest, EveryChangeOfALongBurstNobodyReadYetKeepsItsContent) {
  ASSERT_TRUE(clipboard->add_update_listener([](std::uint32_t) {}));
  std::unique_ptr<X11TestPeer> owners[] = {X11TestPeer::start(), X11TestPeer::start()};
  ASSERT_TRUE(owners[0] && owners[1]);
  constexpr int kChanges = 150;
  std::vector<std::uint32_t> changes;
  for (int copy = 0; copy < kChanges; ++copy) {
    // The two peers take turns, so each copy is a change of owner from one client to the other.
    X11TestPeer& owner = *owners[copy % 2];
    // Counted before the copy. The wait below needs one answer beyond this number, and a count
    // taken later could already include it and wait for a second.
    const std::uint64_t answered = owner.content_requests_answered();
    const std::uint32_t before = clipboard->sequence_number();
    ASSERT_TRUE(owner.own_clipboard({{"UTF8_STRING", "copy " + std::to_string(copy)}}));
    ASSERT_TRUE(wait_for_change(*clipboard, before));
    // Its text was fetched: the next copy may replace it.
    ASSERT_TRUE(owner.wait_for_content_requests_beyond(answered, std::chrono::seconds(10)));
    changes.push_back(clipboard->sequence_number());
  }
  for (int copy = 0; copy < kChanges; ++copy) {
    SCOPED_TRACE(copy);
    // Goes from the oldest to the newest, because opening a change also drops the ones before it;
    // the other way round, the first open would discard the rest.
    ASSERT_EQ(clipboard->open_change(changes[copy]), OpenedContent::Kept);
    const std::string own = "copy " + std::to_string(copy);
    // Widening byte by byte is right because the text is plain ASCII.
    EXPECT_EQ(as_string(clipboard->read_format(CF_UNICODETEXT, 1024).value()),
              utf16_text(std::u16string(own.begin(), own.end())));
    clipboard->close();
  }
}

// A program that starts watching after something was copied still reads that copy once it is replaced.
TEST_F(X11ClipboardSystemTest, TheContentHeldWhenTheFirstListenerComesIsKeptUnderTheCurrentNumber) {
  copy_with_xclip("copied before the watch");
  const std::uint32_t held = clipboard->sequence_number();
  // Nothing kept the first copy when it was made, so its content has to be fetched now, while its
  // owner still has the clipboard.
  ASSERT_TRUE(clipboard->add_update_listener([](std::uint32_t) {}));
  copy_with_xclip("copied after it");

  ASSERT_EQ(clipboard->open_change(held), OpenedContent::Kept);
  EXPECT_EQ(as_string(clipboard->read_format(CF_UNICODETEXT, 1024).value()), utf16_text(u"copied before the watch"));
  clipboard->close();
  // Adding the listener used up no number: the next copy is exactly one further.
  ASSERT_EQ(clipboard->open_change(held + 1), OpenedContent::Kept);
  EXPECT_EQ(as_string(clipboard->read_format(CF_UNICODETEXT, 1024).value()), utf16_text(u"copied after it"));
  clipboard->close();
}

TEST_F(X11ClipboardSystemTest, AKeptTextThatTravelsInChunksArrivesWhole) {
  ASSERT_TRUE(clipboard->add_update_listener([](std::uint32_t) {}));
  // xclip sends its next chunk whenever any property of the requestor's window is deleted, so a fetch that
  // shared its window with another would lose chunks.
  std::string text(4 << 20, '\0');
  // The i / 4096 term moves the alphabet on by one more letter every 4096 characters, so lost or
  // swapped chunks change the text. At i = 4096 the sum is 28,673, which leaves 21 and gives v.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  const std::uint32_t before = clipboard->sequence_number();
  copy_with_xclip(text);
  ASSERT_EQ(clipboard->open_change(before + 1), OpenedContent::Kept);
  // Exactly the size needed: two bytes for each ASCII letter and two for the terminator.
  auto read = clipboard->read_format(CF_UNICODETEXT, 2 * text.size() + 2);
  clipboard->close();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(as_string(*read), utf16_text(std::u16string(text.begin(), text.end())));
}

TEST_F(X11ClipboardSystemTest, ImagesPasswordsAndChangesNobodyListensForAreNotKept) {
  auto owner = X11TestPeer::start();
  ASSERT_NE(owner, nullptr);
  struct Case {
    const char* name;
    bool listening;
    std::vector<std::pair<std::string, std::string>> targets;
  };
  // The first case has text beside its image, and that text is not kept either.
  const std::vector<Case> cases = {
      {"image", true, {{"UTF8_STRING", "picture"}, {"image/png", tiny_png}}},
      {"password", true, {{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}}},
      {"nobody listening", false, {{"UTF8_STRING", "unheard"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ClipboardUpdateListenerId> listening;
    if (c.listening) listening = clipboard->add_update_listener([](std::uint32_t) {});
    const std::uint32_t change = owned_by(*clipboard, *owner, c.targets);
    // Replaces the peer's content, so a change that was not kept can only be answered with the
    // later text.
    copy_with_xclip("later");
    ASSERT_EQ(clipboard->open_change(change), OpenedContent::Current);
    EXPECT_EQ(as_string(clipboard->read_format(CF_UNICODETEXT, 1024).value()), utf16_text(u"later"));
    clipboard->close();
    // The last case depends on nobody listening, so a listener left over from an earlier case
    // would spoil it.
    if (listening) clipboard->remove_update_listener(*listening);
  }
}

TEST_F(X11ClipboardSystemTest, OpenIsExclusiveAndCallsNeedTheOpeningThread) {
  ASSERT_TRUE(clipboard->open());
  // The opening is not counted: the thread that holds the clipboard is refused a second open like
  // everyone else.
  EXPECT_EQ(clipboard->open().error(), ClipboardSystemError::Busy);
  // A second thread may neither use nor end the opening. It is joined before the checks go on.
  std::thread([&] {
    EXPECT_EQ(clipboard->open().error(), ClipboardSystemError::Busy);
    EXPECT_EQ(clipboard->enumerate_formats().error(), ClipboardSystemError::NotOpen);
    EXPECT_EQ(clipboard->empty().error(), ClipboardSystemError::NotOpen);
    clipboard->close();  // not the opener: left alone
  }).join();
  // Open but not emptied: content can be set only after empty() has taken the clipboard over.
  EXPECT_EQ(clipboard->set_format(CF_UNICODETEXT, as_bytes(le_bytes(u"x"))).error(), ClipboardSystemError::NotOpen);
  clipboard->close();
  // One close is enough to release it, so the refused opens left nothing behind.
  EXPECT_TRUE(clipboard->open());
  clipboard->close();
}

TEST_F(X11ClipboardSystemTest, FormatsWithoutAnX11FormAreRefusedAndEarlierOnesStay) {
  ASSERT_TRUE(clipboard->open());
  ASSERT_TRUE(clipboard->empty());
  ASSERT_TRUE(clipboard->set_format(CF_UNICODETEXT, as_bytes(le_bytes(u"kept") + std::string(2, '\0'))));
  // Three reasons for one refusal: a format without bytes, a number nobody registered, and a file
  // list shorter than its header. None of them undoes the text already set.
  EXPECT_EQ(clipboard->set_format(CF_BITMAP, as_bytes("x")).error(), ClipboardSystemError::Refused);
  EXPECT_EQ(clipboard->set_format(CF_UNICODETEXT + 0x1234, as_bytes("x")).error(), ClipboardSystemError::Refused);
  EXPECT_EQ(clipboard->set_format(CF_HDROP, as_bytes("short")).error(), ClipboardSystemError::Refused);
  clipboard->close();
  EXPECT_EQ(xclip_paste("UTF8_STRING"), "kept");
}

TEST_F(X11ClipboardSystemTest, ExitHandsTheContentToARunningClipboardManager) {
  auto manager = X11TestPeer::start();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->become_clipboard_manager());
  ASSERT_TRUE(clipboard->open());
  ASSERT_TRUE(clipboard->empty());
  ASSERT_TRUE(clipboard->set_format(CF_UNICODETEXT, as_bytes(le_bytes(u"keep me") + std::string(2, '\0'))));
  // About 1 MiB of pixels, so that the handover includes a large target beside the short text.
  ASSERT_TRUE(clipboard->set_format(CF_DIB, as_bytes(make_dib(512, 512))));
  clipboard->close();
  // Destroying the clipboard performs the handover. Nothing of it is left to answer requests when
  // the manager's copy is checked.
  clipboard.reset();

  auto saved = manager->wait_for_saved_content(std::chrono::seconds(5));
  ASSERT_TRUE(saved.has_value());
  // The manager stores targets, not Windows formats: the text arrives as UTF-8 and as Latin-1, and
  // the DIB as a BMP file.
  EXPECT_EQ(saved->at("UTF8_STRING"), "keep me");
  EXPECT_EQ(saved->at("STRING"), "keep me");
  EXPECT_EQ(saved->at("image/bmp").size(), 14u + 40u + 512u * 512u * 4u);
}

}  // namespace
}  // namespace rararodar

namespace rararodar {
namespace {

// The clipboard of a peer that lists its targets (text and HTML) but never sends their data.
struct SilentOwner {
  // Declared before the peer and so destroyed after it.
  std::unique_ptr<X11ClipboardSystem> clipboard;
  std::unique_ptr<X11TestPeer> peer;
  // The number of the change the peer made, for open_change.
  std::uint32_t change = 0;
  ClipboardFormat html = 0;
};

// Returns early with a null peer if none could be started, so callers check the peer first. The
// timeout is short by default, because tests wait it out in full.
SilentOwner owned_by_silent_peer(bool listening, std::chrono::milliseconds read_timeout = std::chrono::milliseconds(300)) {
  SilentOwner owner;
  owner.clipboard = X11ClipboardSystem::start({.read_timeout = read_timeout}).value();
  // Added before the peer copies, so that its change is one the clipboard tries to keep.
  if (listening) {
    EXPECT_TRUE(owner.clipboard->add_update_listener([](std::uint32_t) {}));
  }
  owner.peer = X11TestPeer::start();
  EXPECT_NE(owner.peer, nullptr);
  if (!owner.peer) return owner;
  const std::uint32_t before = owner.clipboard->sequence_number();
  // The final false makes the peer list its targets but leave requests for their data unanswered.
  EXPECT_TRUE(owner.peer->own_clipboard({{"UTF8_STRING", "never sent"}, {"text/html", "<p>never</p>"}}, false));
  EXPECT_TRUE(test::wait_for_change(*owner.clipboard, before));
  owner.change = before + 1;
  owner.html = owner.clipboard->register_format("HTML Format").value();
  return owner;
}

TEST(X11ClipboardHungOwnerTest, AnOwnerThatStopsAnsweringCostsOneTimeoutPerOpen) {
  auto [clipboard, peer, change, html] = owned_by_silent_peer(false);
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(clipboard->open());
  EXPECT_EQ(clipboard->enumerate_formats().value(), (std::vector<ClipboardFormat>{CF_UNICODETEXT, html}));
  // This read waits out the full 300 ms.
  EXPECT_EQ(clipboard->read_format(CF_UNICODETEXT, 1024).error(), ClipboardSystemError::TimedOut);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(clipboard->read_format(html, 1024).error(), ClipboardSystemError::TimedOut);
  // The second read must end in less than the timeout of 300 ms, which shows that it did not wait
  // for the owner again within this opening.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
  clipboard->close();

  // A later open asks again: the owner may have recovered.
  ASSERT_TRUE(peer->own_clipboard({{"UTF8_STRING", "back"}}));
  EXPECT_EQ(test::read_once(*clipboard, CF_UNICODETEXT).value(), test::le_bytes(u"back") + std::string(2, '\0'));
}

TEST(X11ClipboardHungOwnerTest, AKeptChangeOfASilentOwnerCostsOneTimeoutInAll) {
  auto [clipboard, peer, change, html] = owned_by_silent_peer(true);
  ASSERT_NE(peer, nullptr);
  // Started before the opening, so that waiting done inside open_change counts as well.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(clipboard->open_change(change), OpenedContent::Kept);
  EXPECT_EQ(clipboard->read_format(CF_UNICODETEXT, 1024).error(), ClipboardSystemError::TimedOut);
  EXPECT_EQ(clipboard->read_format(html, 1024).error(), ClipboardSystemError::TimedOut);
  clipboard->close();
  // The fetches wait for the owner side by side, and the reads do not ask it again.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(550));
}

// A silent owner that exits costs nothing more: its fetches end when it goes, whether it still owned the
// clipboard (XFixes reports its end) or had lost it to the next copy already (its window's end tells).
TEST(X11ClipboardHungOwnerTest, FetchesOfAnOwnerThatExitsEndAtOnce) {
  for (const bool replaced_first : {false, true}) {
    SCOPED_TRACE(replaced_first ? "replaced, then exits" : "exits while owning");
    // The long timeout separates the two outcomes: a fetch that waited for it would take 10
    // seconds against the 2 allowed below.
    auto [clipboard, peer, change, html] = owned_by_silent_peer(true, std::chrono::seconds(10));
    ASSERT_NE(peer, nullptr);
    // Declared outside the branch so that the new owner still has the clipboard while the change
    // is opened.
    std::unique_ptr<X11TestPeer> next;
    if (replaced_first) {
      next = X11TestPeer::start();
      ASSERT_NE(next, nullptr);
      ASSERT_TRUE(next->own_clipboard({{"UTF8_STRING", "next"}}));
      ASSERT_TRUE(test::wait_for_change(*clipboard, change));
    }
    const auto started = std::chrono::steady_clock::now();
    // Ends the peer's connection while requests to it are still open.
    peer.reset();
    const auto opened = clipboard->open_change(change);
    ASSERT_TRUE(opened.has_value());
    if (*opened == OpenedContent::Kept) {
      // Refused when the targets had arrived before the owner went, not offered when they had not.
      const auto error = clipboard->read_format(CF_UNICODETEXT, 1024).error();
      EXPECT_TRUE(error == ClipboardSystemError::Refused || error == ClipboardSystemError::NotOffered)
          << describe(error);
    } else {
      // A replaced change whose forms were not yet asked for is let go (the next owner would answer them):
      // the reader meets the current content instead. Only a replaced change may be let go.
      EXPECT_TRUE(replaced_first);
    }
    clipboard->close();
    // Covers the exit, the opening and the read together.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
}

}  // namespace
}  // namespace rararodar
