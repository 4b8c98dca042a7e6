// The clipboard port's Windows-format reader and publisher running on the real X11 clipboard.

#include "clipboard/clipboard_text_access.h"
#include "clipboard/system_clipboard_port.h"
#include "formats/cf_html.h"
#include "platform/x11/x11_clipboard_system.h"
#include "platform/x11/x11_clipboard_test_support.h"
#include "platform/x11/x11_test_peer.h"
#include "support/xclip_runner.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using namespace rararodar::test;

// 1 x 1 RGBA pixel (255, 0, 0, 128).
const std::string red_half_transparent_png(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xd0\x00\x00\x04\x81\x01\x80"
    "\x2c\x55\xce\xb0\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67);

class X11WindowsClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = X11ClipboardSystem::start();
    ASSERT_TRUE(started.has_value()) << describe(started.error());
    system = std::move(*started);
    port.emplace(*system);
  }

  void copy_with_xclip(std::string_view data, const std::string& target = "") {
    const std::uint32_t before = system->sequence_number();
    ASSERT_TRUE(xclip_copy(data, target));
    ASSERT_TRUE(wait_for_change(*system, before));
  }

  std::unique_ptr<X11ClipboardSystem> system;
  std::optional<SystemClipboardPort> port;
};

TEST_F(X11WindowsClipboardTest, EachXclipCopyLandsInItsOwnPart) {
  copy_with_xclip("コピーした テキスト");
  auto text = port->read_clipboard_item();
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(text->text(), "コピーした テキスト");
  EXPECT_FALSE(text->html() || text->image());
  EXPECT_TRUE(text->unknown_formats().empty());

  copy_with_xclip("<ul><li>項目</li></ul>", "text/html");
  auto html = port->read_clipboard_item();
  ASSERT_TRUE(html.has_value()) << html.error();
  ASSERT_TRUE(html->html().has_value());
  EXPECT_EQ(cf_html_fragment(*html->html()), "<ul><li>項目</li></ul>");
  EXPECT_FALSE(html->text().has_value());

  copy_with_xclip(red_half_transparent_png, "image/png");
  auto image = port->read_clipboard_item();
  ASSERT_TRUE(image.has_value()) << image.error();
  ASSERT_TRUE(image->image().has_value());
  EXPECT_EQ(image->image()->width(), 1u);
  EXPECT_EQ(image->image()->height(), 1u);
  EXPECT_EQ(image->image()->pixels(), as_bytes(std::string("\x00\x00\xff\x80", 4)));
  EXPECT_TRUE(image->unknown_formats().empty());

  copy_with_xclip("file:///home/user/%E5%86%99%E7%9C%9F.jpg\r\nfile:///tmp/notes.txt\r\n", "text/uri-list");
  auto files = port->read_clipboard_item();
  ASSERT_TRUE(files.has_value()) << files.error();
  EXPECT_EQ(files->file_paths(), (std::vector<std::string>{"/home/user/写真.jpg", "/tmp/notes.txt"}));
}

TEST_F(X11WindowsClipboardTest, ASecretFromAPasswordManagerIsNeverRead) {
  auto peer = X11TestPeer::start();
  ASSERT_NE(peer, nullptr);
  const std::uint32_t before = system->sequence_number();
  ASSERT_TRUE(peer->own_clipboard({{"UTF8_STRING", "correct horse battery staple"},
                                   {"text/plain;charset=utf-8", "correct horse battery staple"},
                                   {"x-kde-passwordManagerHint", "secret"}}));
  ASSERT_TRUE(wait_for_change(*system, before));
  // Nothing is offered, so the snapshot is empty: the capture road stores nothing and reports no failure.
  EXPECT_EQ(port->read_clipboard_item().error(), CLIPBOARD_EMPTY);
  EXPECT_EQ(read_clipboard_text(*system).error(), ClipboardTextReadError::NoText);
}

TEST_F(X11WindowsClipboardTest, PublishedItemIsReadByXclipAndReadsBackEqual) {
  auto peer = X11TestPeer::start();
  ASSERT_NE(peer, nullptr);
  const std::uint32_t before = system->sequence_number();
  ASSERT_TRUE(peer->own_clipboard({{"UTF8_STRING", "plain"},
                                   {"text/html", "<b>bold</b>"},
                                   {"text/uri-list", "file:///srv/a.txt\r\n"},
                                   {"application/x-app-state", "{\"k\":1}"}}));
  ASSERT_TRUE(wait_for_change(*system, before));
  auto read = port->read_clipboard_item();
  ASSERT_TRUE(read.has_value()) << read.error();
  ASSERT_EQ(read->unknown_formats().size(), 1u);
  EXPECT_EQ(read->unknown_formats()[0].name, "application/x-app-state");

  auto sequence = port->publish_clipboard_item(*read);
  ASSERT_TRUE(sequence.has_value()) << sequence.error();
  EXPECT_EQ(*sequence, system->sequence_number());
  EXPECT_EQ(xclip_paste("UTF8_STRING"), "plain");
  EXPECT_EQ(xclip_paste("text/html"), "<b>bold</b>");
  EXPECT_EQ(xclip_paste("text/uri-list"), "file:///srv/a.txt\r\n");
  EXPECT_EQ(xclip_paste("application/x-app-state"), "{\"k\":1}");

  auto again = port->read_clipboard_item();
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(*again, *read);
}

}  // namespace
}  // namespace rararodar
