#include "clipboard/clipboard_text_access.h"

#include "support/fixture_bytes.h"
#include "clipboard/item_identity.h"
#include "formats/cf_text.h"
#include "platform/memory/memory_clipboard_system.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace rararodar {
namespace {

using test::bytes_of;

class ClipboardTextAccessTest : public ::testing::Test {
 protected:
  ClipboardWait wait() {
    return [this](std::chrono::milliseconds ms) { waits_.push_back(ms); };
  }
  MemoryClipboardSystem system_;
  std::vector<std::chrono::milliseconds> waits_;
};

TEST_F(ClipboardTextAccessTest, ReadTable) {
  struct Case {
    const char* what;
    std::vector<MemoryClipboardSystem::Entry> content;
    std::variant<std::string, ClipboardTextReadError> result;
  };
  const auto largest = encode_unicode_text(std::string(1'048'575, 'a')).value();         // 2,097,152 bytes
  const auto just_too_large = encode_unicode_text(std::string(1'048'576, 'a')).value();  // 2,097,154 bytes
  const std::vector<Case> cases = {
      {"text", {{CF_UNICODETEXT, encode_unicode_text("h\xC3\xA9").value()}}, std::string("h\xC3\xA9")},
      {"empty text", {{CF_UNICODETEXT, bytes_of({0, 0})}}, std::string()},
      {"only a bitmap", {{CF_DIB, bytes_of({1})}}, ClipboardTextReadError::NoText},
      {"only ANSI text", {{CF_TEXT, bytes_of({'a', 0})}}, ClipboardTextReadError::NoText},
      {"no byte form", {{CF_UNICODETEXT, std::nullopt}}, ClipboardTextReadError::TextUnreadable},
      {"odd size", {{CF_UNICODETEXT, bytes_of({'a', 0, 0})}}, ClipboardTextReadError::TextUnreadable},
      {"no NUL", {{CF_UNICODETEXT, bytes_of({'a', 0})}}, ClipboardTextReadError::TextUnreadable},
      {"lone surrogate", {{CF_UNICODETEXT, bytes_of({0x00, 0xD8, 0, 0})}}, ClipboardTextReadError::TextUnreadable},
      {"2 MiB block", {{CF_UNICODETEXT, largest}}, std::string(1'048'575, 'a')},
      {"2 MiB + 2 block", {{CF_UNICODETEXT, just_too_large}}, ClipboardTextReadError::TextUnreadable},
  };
  for (const auto& c : cases) {
    system_.place(c.content);
    auto text = read_clipboard_text(system_, wait());
    EXPECT_FALSE(system_.is_open()) << c.what;
    if (std::holds_alternative<std::string>(c.result)) {
      ASSERT_TRUE(text.has_value()) << c.what;
      EXPECT_EQ(*text, std::get<std::string>(c.result)) << c.what;
    } else {
      ASSERT_FALSE(text.has_value()) << c.what;
      EXPECT_EQ(text.error(), std::get<ClipboardTextReadError>(c.result)) << c.what;
    }
  }
}

TEST_F(ClipboardTextAccessTest, BusyAfterFiveAttempts) {
  system_.place({{CF_UNICODETEXT, encode_unicode_text("x").value()}});
  system_.refuse_next_opens(5);
  EXPECT_EQ(read_clipboard_text(system_, wait()).error(), ClipboardTextReadError::ClipboardBusy);
  EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>(4, std::chrono::milliseconds(10)));
  system_.refuse_next_opens(4);
  EXPECT_EQ(read_clipboard_text(system_, wait()).value(), "x");

  system_.refuse_next_opens(5);
  EXPECT_EQ(write_clipboard_text(system_, "y", wait()).error(), ClipboardTextWriteError::ClipboardBusy);
  EXPECT_EQ(system_.content().front().bytes, encode_unicode_text("x").value());
}

TEST_F(ClipboardTextAccessTest, WriteReplacesTheContentAndGivesItsSequenceNumber) {
  system_.place({{CF_DIB, bytes_of({1})}, {CF_UNICODETEXT, bytes_of({'a', 0, 0, 0})}});
  const std::uint32_t before = clipboard_sequence_number(system_);
  auto sequence = write_clipboard_text(system_, "new \xF0\x9F\x98\x80", wait());
  ASSERT_TRUE(sequence.has_value());
  EXPECT_NE(*sequence, before);
  EXPECT_TRUE(clipboard_sequence_is(system_, *sequence));
  EXPECT_EQ(system_.content(), (std::vector<MemoryClipboardSystem::Entry>{
                                   {CF_UNICODETEXT, encode_unicode_text("new \xF0\x9F\x98\x80").value()}}));
  EXPECT_EQ(read_clipboard_text(system_, wait()).value(), "new \xF0\x9F\x98\x80");
  EXPECT_FALSE(system_.is_open());
}

TEST_F(ClipboardTextAccessTest, WriteChecksComeFirst) {
  system_.refuse_next_opens(100);
  EXPECT_EQ(write_clipboard_text(system_, "", wait()).error(), ClipboardTextWriteError::EmptyText);
  EXPECT_EQ(write_clipboard_text(system_, std::string_view("a\0b", 3), wait()).error(),
            ClipboardTextWriteError::TextContainsNul);
  EXPECT_EQ(write_clipboard_text(system_, std::string(1'048'576, 'a'), wait()).error(),
            ClipboardTextWriteError::TextTooLong);
  std::string astral = std::string(1'048'573, 'a') + "\xF0\x9F\x98\x80";  // 1,048,575 units
  EXPECT_EQ(write_clipboard_text(system_, astral + "b", wait()).error(), ClipboardTextWriteError::TextTooLong);
  EXPECT_EQ(system_.open_calls(), 0);

  system_.refuse_next_opens(0);
  EXPECT_TRUE(write_clipboard_text(system_, astral, wait()).has_value());
  EXPECT_TRUE(write_clipboard_text(system_, std::string(1'048'575, 'a'), wait()).has_value());
}

TEST_F(ClipboardTextAccessTest, WriteFailureClosesTheClipboard) {
  system_.refuse_empty(true);
  EXPECT_EQ(write_clipboard_text(system_, "x", wait()).error(), ClipboardTextWriteError::WriteFailed);
  EXPECT_FALSE(system_.is_open());
  system_.refuse_empty(false);
  system_.refuse_set_format_at(0);
  EXPECT_EQ(write_clipboard_text(system_, "x", wait()).error(), ClipboardTextWriteError::WriteFailed);
  EXPECT_FALSE(system_.is_open());
}

TEST(NewItemIdentity, FormatAndUniqueness) {
  const std::regex id_form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::regex time_form(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3})");
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    auto identity = new_item_identity();
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(std::regex_match(identity->id, id_form)) << identity->id;
    EXPECT_TRUE(std::regex_match(identity->timestamp, time_form)) << identity->timestamp;
    ids.insert(identity->id);
  }
  EXPECT_EQ(ids.size(), 200u);
}

TEST(FormatLocalTimestamp, ZeroPadsEveryField) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  using namespace std::chrono;
  const auto moment = sys_days{year{2024} / 3 / 5} + hours{7} + minutes{8} + seconds{9} + milliseconds{4};
  EXPECT_EQ(format_local_timestamp(moment), "2024-03-05T07:08:09.004");
  EXPECT_EQ(format_local_timestamp(moment + milliseconds{996}), "2024-03-05T07:08:10.000");
  EXPECT_EQ(format_local_timestamp(moment + milliseconds{995}), "2024-03-05T07:08:09.999");
}

}  // namespace
}  // namespace rararodar
