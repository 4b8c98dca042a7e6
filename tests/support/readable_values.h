#pragma once

// Failure messages name the values they compare: a scoped enumerator of the program prints as
// "UpdateErrorKind::TooManyRedirects" (a value without a name as "UpdateErrorKind(7)"), an enumerator Qt
// describes (Q_ENUM, Q_ENUM_NS) as "Role::Button", and a std::expected or std::unexpected over the program's
// types prints its value or its error. GoogleTest finds these printers by argument-dependent lookup; every
// test program's sources include this header (rararodar_readable_values in cmake/RararodarTargets.cmake).

#include <gtest/gtest-printers.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rararodar::test {

namespace enum_names_detail {

// The compiler spells constant template arguments in the function's own name: "{rararodar::Kind::A,
// (rararodar::Kind)1, ...}", an enumerator by its qualified name and a value without a name as a cast.
template <auto... Values>
constexpr std::string_view spelled_values() {
  return __PRETTY_FUNCTION__;
}

// Values 0 to 255 are looked up by name; the program's enumerations stay inside.
inline constexpr size_t kNamedValues = 256;

template <typename E, size_t... Numbers>
constexpr std::string_view spelled_range(std::index_sequence<Numbers...>) {
  return spelled_values<static_cast<E>(Numbers)...>();
}

// Drops the namespaces every reader knows: the program's own and the anonymous ones.
inline std::string_view without_known_namespaces(std::string_view name) {
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (std::string_view prefix : {"rararodar::", "test::", "<unnamed>::", "{anonymous}::"}) {
      if (name.starts_with(prefix)) {
        name.remove_prefix(prefix.size());
        dropped = true;
      }
    }
  }
  return name;
}

// The name of each value from 0 on, empty for a value without one.
inline std::vector<std::string_view> names_in(std::string_view spelled) {
  std::vector<std::string_view> names;
  const size_t open = spelled.find('{');
  const size_t close = spelled.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return names;
  std::string_view list = spelled.substr(open + 1, close - open - 1);
  while (!list.empty()) {
    const size_t comma = list.find(", ");
    const std::string_view item = list.substr(0, comma);
    names.push_back(item.starts_with('(') ? std::string_view() : without_known_namespaces(item));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
  }
  return names;
}

template <typename E>
const std::vector<std::string_view>& names_of() {
  using U = std::underlying_type_t<E>;
  constexpr size_t count = std::min<uint64_t>(kNamedValues, static_cast<uint64_t>(std::numeric_limits<U>::max()) + 1);
  static const std::vector<std::string_view> names = names_in(spelled_range<E>(std::make_index_sequence<count>{}));
  return names;
}

template <typename E>
constexpr std::string_view type_spelling() {
  constexpr std::string_view function = __PRETTY_FUNCTION__;
  constexpr std::string_view marker = "E = ";
  constexpr size_t start = function.find(marker) + marker.size();
  return function.substr(start, function.find_first_of(";]", start) - start);
}

}  // namespace enum_names_detail

// "Type::Enumerator", or "Type(number)" for a value without a name.
template <typename E>
  requires std::is_scoped_enum_v<E>
std::string enumerator_name(E value) {
  using namespace enum_names_detail;
  const auto number = std::to_underlying(value);
  const auto& names = names_of<E>();
  if (number >= 0 && static_cast<uint64_t>(number) < names.size() && !names[static_cast<size_t>(number)].empty()) {
    return std::string(names[static_cast<size_t>(number)]);
  }
  return std::string(without_known_namespaces(type_spelling<E>())) + "(" + std::to_string(number) + ")";
}

}  // namespace rararodar::test

namespace rararodar {

template <typename E>
  requires std::is_scoped_enum_v<E>
void PrintTo(const E& value, std::ostream* out) {
  *out << test::enumerator_name(value);
}

template <typename T, typename E>
void PrintTo(const std::expected<T, E>& result, std::ostream* out) {
  if (!result) {
    *out << "unexpected " << ::testing::PrintToString(result.error());
  } else if constexpr (std::is_void_v<T>) {
    *out << "success";
  } else {
    *out << "value " << ::testing::PrintToString(*result);
  }
}

template <typename E>
void PrintTo(const std::unexpected<E>& failure, std::ostream* out) {
  *out << "unexpected " << ::testing::PrintToString(failure.error());
}

}  // namespace rararodar

// Qt's enumerations print by the names its meta-object keeps, where the test program uses Qt.
#if __has_include(<QMetaEnum>)
#include <QMetaEnum>

namespace rararodar::test {

template <typename E>
concept DescribedQtEnum = std::is_enum_v<E> && bool(QtPrivate::IsQEnumHelper<E>::Value);

// "Scope::Enumerator", or "Scope(number)" for a value without a name.
template <DescribedQtEnum E>
std::string qt_enumerator_name(E value) {
  const QMetaEnum meta = QMetaEnum::fromType<E>();
  const auto number = static_cast<int>(value);
  if (const char* key = meta.valueToKey(number)) return std::string(meta.enumName()) + "::" + key;
  return std::string(meta.enumName()) + "(" + std::to_string(number) + ")";
}

}  // namespace rararodar::test

// The enumerations of Qt's classes: argument-dependent lookup looks in the namespace of the class, the global one.
template <rararodar::test::DescribedQtEnum E>
void PrintTo(const E& value, std::ostream* out) {
  *out << rararodar::test::qt_enumerator_name(value);
}

namespace Qt {

template <rararodar::test::DescribedQtEnum E>
void PrintTo(const E& value, std::ostream* out) {
  *out << rararodar::test::qt_enumerator_name(value);
}

}  // namespace Qt
#endif
