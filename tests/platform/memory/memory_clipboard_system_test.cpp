/*
 * Checks the rules the in-memory clipboard keeps: one thread at a time holds it open, reads have a
 * size limit, and a sequence number shows that the content changed. A test puts content in with
 * place() without opening anything, while reading, listing and emptying are refused until the
 * calling thread has opened the clipboard.
 */
#include "platform/memory/memory_clipboard_system.h"

#include <gtest/gtest.h>

#include <thread>

namespace rararodar {
namespace {

std::vector<std::byte> one(int value) { return {static_cast<std::byte>(value)}; }

TEST(MemoryClipboardSystem, OpenIsExclusiveAndBelongsToTheOpeningThread) {
  MemoryClipboardSystem system;
  system.place({{CF_UNICODETEXT, one(1)}});
  ASSERT_TRUE(system.open());
  // Opening is not counted: a second open() is refused even for the thread that already holds the
  // clipboard.
  EXPECT_EQ(system.open().error(), ClipboardSystemError::Busy);
  // Joined at once, so these checks run while the main thread holds the clipboard open and waits.
  std::thread([&] {
    EXPECT_EQ(system.open().error(), ClipboardSystemError::Busy);
    EXPECT_EQ(system.read_format(CF_UNICODETEXT, 10).error(), ClipboardSystemError::NotOpen);
    EXPECT_FALSE(system.format_available(CF_UNICODETEXT));
    system.close();  // not the opener: no effect
  }).join();
  EXPECT_TRUE(system.is_open());
  EXPECT_EQ(system.read_format(CF_UNICODETEXT, 10).value(), one(1));
  system.close();
  EXPECT_FALSE(system.is_open());
  EXPECT_EQ(system.enumerate_formats().error(), ClipboardSystemError::NotOpen);
  EXPECT_EQ(system.empty().error(), ClipboardSystemError::NotOpen);
}

TEST(MemoryClipboardSystem, ReadsAreBoundedAndTyped) {
  MemoryClipboardSystem system;
  // Format 14 is offered without bytes, which must be told apart from a format that is not offered
  // at all.
  system.place({{5, std::vector<std::byte>(10)}, {14, std::nullopt}});
  ASSERT_TRUE(system.open());
  // The limit is inclusive: 10 bytes are too many for a limit of 9 and fit a limit of 10.
  EXPECT_EQ(system.read_format(5, 9).error(), ClipboardSystemError::TooLarge);
  EXPECT_EQ(system.read_format(5, 10)->size(), 10u);
  EXPECT_EQ(system.read_format(14, 10).error(), ClipboardSystemError::NoByteForm);
  EXPECT_EQ(system.read_format(6, 10).error(), ClipboardSystemError::NotOffered);
  EXPECT_EQ(system.enumerate_formats().value(), (std::vector<ClipboardFormat>{5, 14}));
  system.close();
}

TEST(MemoryClipboardSystem, SequenceAdvancesOnEveryNewContentOnly) {
  MemoryClipboardSystem system;
  const std::uint32_t start = system.sequence_number();
  system.place({{1, one(1)}});
  EXPECT_EQ(system.sequence_number(), start + 1);
  ASSERT_TRUE(system.open());
  ASSERT_TRUE(system.empty());
  const std::uint32_t after_empty = system.sequence_number();
  // place() counted one and empty() another. The set_format() calls that follow fill the emptied
  // clipboard and do not count again.
  EXPECT_EQ(after_empty, start + 2);
  ASSERT_TRUE(system.set_format(2, one(2)));
  ASSERT_TRUE(system.set_format(2, one(3)));  // the same format again replaces it
  system.close();
  EXPECT_EQ(system.sequence_number(), after_empty);
  EXPECT_EQ(system.content(), (std::vector<MemoryClipboardSystem::Entry>{{2, one(3)}}));
}

TEST(MemoryClipboardSystem, RegisteredNamesAreStable) {
  MemoryClipboardSystem system;
  const auto html = system.register_format("HTML Format").value();
  EXPECT_GE(html, FIRST_REGISTERED_CLIPBOARD_FORMAT);
  EXPECT_EQ(system.register_format("HTML Format").value(), html);
  EXPECT_NE(system.register_format("PNG").value(), html);
  EXPECT_EQ(system.format_name(html), "HTML Format");
  // A predefined format has no registered name, so the look-up gives nothing.
  EXPECT_EQ(system.format_name(CF_UNICODETEXT), std::nullopt);
  EXPECT_EQ(system.register_format("").error(), ClipboardSystemError::Unavailable);
}

}  // namespace
}  // namespace rararodar
