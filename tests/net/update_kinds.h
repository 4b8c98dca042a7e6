#pragma once

#include "net/update_error.h"
#include "support/readable_values.h"

#include <expected>
#include <optional>
#include <ostream>

namespace rararodar {

// The failure kind of a result, or nothing when it succeeded.
template <typename T>
std::optional<UpdateErrorKind> kind_of(const std::expected<T, UpdateErrorKind>& result) {
  if (result) return std::nullopt;
  return result.error();
}

inline std::ostream& operator<<(std::ostream& out, UpdateErrorKind kind) { return out << test::enumerator_name(kind); }

}  // namespace rararodar
