#pragma once

#include "transform/text_result.h"

#include <ostream>

namespace std {

// Lets GoogleTest show which text or error code a transformation gave.
inline void PrintTo(const expected<string, string>& result, ostream* out) {
  if (result) {
    *out << "text \"" << *result << "\"";
  } else {
    *out << "error \"" << result.error() << "\"";
  }
}

}  // namespace std
