#pragma once

// RARARODAR_TRY(expr): `expr` is an std::expected. On an error the calling function returns
// std::unexpected of that error (its own expected type must take it); otherwise the macro yields the
// value, moved out (of a named expected too), or nothing for expected<void>. It is a GNU statement
// expression (GCC and Clang both take it), so it serves in expressions as well as in statements:
//   const Bytes bytes = RARARODAR_TRY(read_bytes(path));
//   RARARODAR_TRY(write_bytes(path, bytes));

#include <expected>
#include <utility>

namespace rararodar::try_detail {

// The value of an expected already tested, moved out. The library's operator* asks to be used; a statement
// use of the macro tests a step for its error and leaves its value on purpose, which this lets it do.
template <typename Expected>
constexpr decltype(auto) checked_value(Expected& tested) {
  return *std::move(tested);
}

}  // namespace rararodar::try_detail

#define RARARODAR_TRY(expr)                                             \
  __extension__({                                                       \
    auto&& rararodar_try_result_ = (expr);                              \
    if (!rararodar_try_result_) {                                       \
      return std::unexpected(std::move(rararodar_try_result_).error()); \
    }                                                                   \
    ::rararodar::try_detail::checked_value(rararodar_try_result_);      \
  })
