#pragma once

// Change notifications of the clipboard, the stand-in for a clipboard format listener: the clipboard tells each
// registered listener the sequence number of every new content as it happens, so that two quick changes give
// two numbers even when nobody reads the current number in between.

#include <cstdint>
#include <functional>
#include <optional>

namespace rararodar {

using ClipboardUpdateListenerId = std::uint64_t;

class ClipboardUpdateSource {
 public:
  virtual ~ClipboardUpdateSource() = default;

  virtual std::uint32_t sequence_number() = 0;
  // `on_update` runs on a thread of the implementation, once per change, with the change's number; it must
  // return quickly. Nothing when the clipboard can no longer report changes.
  virtual std::optional<ClipboardUpdateListenerId> add_update_listener(
      std::function<void(std::uint32_t sequence)> on_update) = 0;
  // After a successful removal `on_update` is never called again.
  virtual bool remove_update_listener(ClipboardUpdateListenerId id) = 0;
  // Returns once every change that happened before the call has been reported: a change the implementation
  // was told of but had not read yet is reported now. For an exit, which must not lose the last copy.
  virtual void catch_up() {}
};

}  // namespace rararodar
