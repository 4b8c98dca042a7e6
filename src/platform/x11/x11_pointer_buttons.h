#pragma once

// The mouse buttons read with a pointer query on a connection of its own. (No X11 header here: the tests
// that read it stay clear of them.)

#include "platform/pointer_buttons.h"

#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace rararodar {

class X11PointerButtons final : public PointerButtons {
 public:
  // Connects to `display_name`, or to $DISPLAY when it is empty; nothing when the display cannot be reached.
  static std::unique_ptr<X11PointerButtons> open(const std::string& display_name);
  ~X11PointerButtons() override;
  X11PointerButtons(const X11PointerButtons&) = delete;
  X11PointerButtons& operator=(const X11PointerButtons&) = delete;

  std::optional<bool> any_down() override;

 private:
  X11PointerButtons() = default;
  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;  // the screen's root window
};

}  // namespace rararodar
