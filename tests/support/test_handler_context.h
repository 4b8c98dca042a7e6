#pragma once

// A handler context as a test makes one: the callables every context has do nothing, and the test fills in
// the parts it drives.

#include "app/wiring/handler_context.h"

namespace rararodar::test {

inline HandlerContext handler_context() {
  return {.stop_macro_requests = {[] {}},
          .confirm_advanced_mode = {[](bool, std::function<void(bool)> answer) { answer(false); }}};
}

}  // namespace rararodar::test
