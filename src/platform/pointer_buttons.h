#pragma once

// Whether a mouse button is down, as the display server has it now: ahead of the events the toolkit has yet to
// read, so a press the window manager has only just passed on already counts.

#include <optional>

namespace rararodar {

class PointerButtons {
 public:
  virtual ~PointerButtons() = default;
  // The left, middle or right button; nothing when the display cannot answer.
  virtual std::optional<bool> any_down() = 0;
};

}  // namespace rararodar
