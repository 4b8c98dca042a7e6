#pragma once

// A clipboard held in memory, for tests: behaves like a real one (exclusive open, sequence numbers, registered
// names) and lets a test play the other programs: place content, keep the clipboard busy, change it while a
// reader waits, or refuse a format being set.

#include "platform/clipboard_system.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace rararodar {

class MemoryClipboardSystem final : public ClipboardSystem {
 public:
  struct Entry {
    ClipboardFormat format = 0;
    // Nothing: the format is offered without a byte form (like a handle-only format).
    std::optional<std::vector<std::byte>> bytes;

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  std::uint32_t sequence_number() override;
  [[nodiscard]] std::expected<void, ClipboardSystemError> open() override;
  void close() override;
  [[nodiscard]] std::expected<std::vector<ClipboardFormat>, ClipboardSystemError> enumerate_formats() override;
  bool format_available(ClipboardFormat format) override;
  [[nodiscard]] std::expected<std::vector<std::byte>, ClipboardSystemError> read_format(
      ClipboardFormat format, std::uint64_t max_bytes) override;
  std::optional<std::string> format_name(ClipboardFormat format) override;
  [[nodiscard]] std::expected<ClipboardFormat, ClipboardSystemError> register_format(std::string_view name) override;
  [[nodiscard]] std::expected<void, ClipboardSystemError> empty() override;
  [[nodiscard]] std::expected<void, ClipboardSystemError> set_format(ClipboardFormat format,
                                                                     std::vector<std::byte> bytes) override;

  // Another program replaces the content (the sequence number advances).
  void place(std::vector<Entry> entries);
  std::vector<Entry> content() const;

  // The next `count` open() calls fail with Busy.
  void refuse_next_opens(int count);
  // During each of the next `count` open() calls another program changes the content just before the open
  // succeeds (the content stays, the sequence number advances).
  void change_during_next_opens(int count);
  // The `index`-th set_format() after the next empty() (0 first) fails with Refused.
  void refuse_set_format_at(std::size_t index);
  // register_format() fails with Unavailable.
  void refuse_registration(bool refuse);
  // empty() fails with Refused.
  void refuse_empty(bool refuse);

  int open_calls() const;
  bool is_open() const;

 private:
  bool held_by_caller() const;  // needs mutex_

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint32_t sequence_ = 1;
  std::optional<std::thread::id> opener_;
  std::map<std::string, ClipboardFormat, std::less<>> registered_;
  ClipboardFormat next_registered_ = FIRST_REGISTERED_CLIPBOARD_FORMAT;
  int refused_opens_ = 0;
  int changing_opens_ = 0;
  int open_calls_ = 0;
  std::optional<std::size_t> refused_set_index_;
  std::size_t sets_since_empty_ = 0;
  bool refuse_registration_ = false;
  bool refuse_empty_ = false;
};

}  // namespace rararodar
