// Every test program prints the values it compares by name without including anything for it.

#include "common/network_error_kind.h"
#include "store/clipboard_temp_cache.h"
#include "store/snippet_store_error.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {
namespace {

TEST(ReadableValues, TheProgramsEnumeratorsPrintByName) {
  // Only the program's namespaces are dropped, so a nested enumeration keeps its class, as in
  // TempCacheError::Kind. 200 has no enumerator and falls back to type and number. For the
  // optional and the vector GoogleTest writes the brackets and calls the enumerator printer for
  // the element.
  const std::pair<std::string, std::string> cases[] = {
      {testing::PrintToString(SnippetStoreErrorCode::IdentityInvalid), "SnippetStoreErrorCode::IdentityInvalid"},
      {testing::PrintToString(TempCacheError::Kind::InvalidData), "TempCacheError::Kind::InvalidData"},
      {testing::PrintToString(static_cast<SnippetStoreErrorCode>(200)), "SnippetStoreErrorCode(200)"},
      {testing::PrintToString(std::optional(NetworkErrorKind::Cancelled)), "(NetworkErrorKind::Cancelled)"},
      {testing::PrintToString(std::vector{NetworkErrorKind::TooLarge}), "{ NetworkErrorKind::TooLarge }"},
  };
  for (const auto& [printed, expected] : cases) EXPECT_EQ(printed, expected);
}

// The printer is found through the error type: as a template argument, NetworkErrorKind brings its
// namespace into the lookup, which int and std alone would not.
TEST(ReadableValues, ExpectedValuesPrintTheirValueOrTheirError) {
  using Result = std::expected<int, NetworkErrorKind>;
  EXPECT_EQ(testing::PrintToString(Result(3)), "value 3");
  EXPECT_EQ(testing::PrintToString(Result(std::unexpect, NetworkErrorKind::TooLarge)),
            "unexpected NetworkErrorKind::TooLarge");
  // A void result has no value to dereference, so it takes a branch of its own.
  EXPECT_EQ(testing::PrintToString(std::expected<void, NetworkErrorKind>()), "success");
  EXPECT_EQ(testing::PrintToString(std::unexpected(SnippetStoreErrorCode::ReadFailed)),
            "unexpected SnippetStoreErrorCode::ReadFailed");
}

TEST(ReadableValues, QtsDescribedEnumeratorsPrintByName) {
  // Role is nested in a global class and TextFormat sits in namespace Qt, so these two lines reach
  // different PrintTo overloads.
  EXPECT_EQ(testing::PrintToString(QAccessible::Button), "Role::Button");
  EXPECT_EQ(testing::PrintToString(Qt::RichText), "TextFormat::RichText");
  // valueToKey gives null for 77, which leaves the enumeration's name and the number.
  EXPECT_EQ(testing::PrintToString(static_cast<Qt::TextFormat>(77)), "TextFormat(77)");
}

}  // namespace
}  // namespace rararodar
