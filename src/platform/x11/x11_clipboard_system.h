#pragma once

// The desktop clipboard on X11: the CLIPBOARD selection seen as numbered Windows formats. It runs its own
// connection and thread; an unmapped window owns the selection while our content is on it. The sequence
// number counts owner changes.

#include "platform/clipboard_system.h"
#include "platform/clipboard_update_source.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace rararodar {

struct X11ClipboardOptions {
  std::string display;  // empty: $DISPLAY
  // How long one read waits for the owner to deliver, or for the next chunk of a large delivery.
  std::chrono::milliseconds read_timeout{2000};
  // At exit, how long a clipboard manager may stay silent while it copies our content.
  std::chrono::milliseconds handoff_idle_timeout{2000};
};

enum class X11ClipboardStartError : std::uint8_t { NoDisplay, NoXFixes, WindowCreation, ThreadStart };

const char* describe(X11ClipboardStartError error);

class X11ClipboardSystem final : public ClipboardSystem, public ClipboardUpdateSource {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<X11ClipboardSystem>, X11ClipboardStartError> start(
      X11ClipboardOptions options = {});
  // Hands our content to a running clipboard manager (SAVE_TARGETS) before the connection closes.
  ~X11ClipboardSystem() override;

  std::uint32_t sequence_number() override;
  [[nodiscard]] std::expected<void, ClipboardSystemError> open() override;
  [[nodiscard]] std::expected<OpenedContent, ClipboardSystemError> open_change(std::uint32_t sequence) override;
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

  std::optional<ClipboardUpdateListenerId> add_update_listener(
      std::function<void(std::uint32_t sequence)> on_update) override;
  bool remove_update_listener(ClipboardUpdateListenerId id) override;
  void catch_up() override;

  class Impl;

 private:
  explicit X11ClipboardSystem(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rararodar
