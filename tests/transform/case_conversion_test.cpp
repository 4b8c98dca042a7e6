#include "transform/case_conversion.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

struct CaseExample {
  std::string input;
  std::string snake, kebab, camel, pascal, upper;
};

TEST(CaseConversion, FiveFormsOfTheSameWords) {
  const CaseExample examples[] = {
      {"helloWorld foo-bar", "hello_world_foo_bar", "hello-world-foo-bar", "helloWorldFooBar", "HelloWorldFooBar",
       "HELLO_WORLD_FOO_BAR"},
      {"Hello World", "hello_world", "hello-world", "helloWorld", "HelloWorld", "HELLO_WORLD"},
      {"HTMLParserTest", "htmlparser_test", "htmlparser-test", "htmlparserTest", "HtmlparserTest", "HTMLPARSER_TEST"},
      {"version2Update", "version2update", "version2update", "version2update", "Version2update", "VERSION2UPDATE"},
      {"__init__", "init", "init", "init", "Init", "INIT"},
      {"", "", "", "", "", ""},
      {"?!-_ ...", "", "", "", "", ""},
      {"\xC3\x84pfelBirne", "\xC3\xA4pfel_birne", "\xC3\xA4pfel-birne", "\xC3\xA4pfelBirne", "\xC3\x84pfelBirne",
       "\xC3\x84PFEL_BIRNE"},
  };
  for (const auto& e : examples) {
    EXPECT_EQ(to_snake_case(e.input), e.snake) << e.input;
    EXPECT_EQ(to_kebab_case(e.input), e.kebab) << e.input;
    EXPECT_EQ(to_camel_case(e.input), e.camel) << e.input;
    EXPECT_EQ(to_pascal_case(e.input), e.pascal) << e.input;
    EXPECT_EQ(to_upper_snake_case(e.input), e.upper) << e.input;
  }
}

TEST(CaseConversion, UsesUnicodePropertiesForWordCharacters) {
  const std::pair<std::string, std::string> snake_cases[] = {
      {"\xC2\xAA" "b", "\xC2\xAA" "b"},                   // U+00AA is Alphabetic
      {"x\xC2\xB2y", "x\xC2\xB2y"},                       // U+00B2 is No
      {"a\xC2\xA9" "b", "a_b"},                            // U+00A9 is a symbol
      {"a\xC2\xA0" "b\xE3\x80\x80" "c", "a_b_c"},          // no-break and ideographic spaces
      {"caf\xC3\xA9" "Cr\xC3\xA8me", "caf\xC3\xA9_cr\xC3\xA8me"},
      {"\xC3\xA9" "\xC3\x89t\xC3\xA9", "\xC3\xA9_\xC3\xA9t\xC3\xA9"},  // é then É: boundary
      {"\xE6\x97\xA5\xE6\x9C\xAC" "Text", "\xE6\x97\xA5\xE6\x9C\xAC" "text"},  // CJK is not Lowercase
      {"\xE2\x85\xA0" "a", "\xE2\x85\xB0" "a"},            // U+2160 (Nl, Uppercase) lowers to U+2170
      {"\xC4\xB0" "x", "i\xCC\x87x"},                       // full mapping of U+0130 gives two characters
      {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},             // each sigma mapped on its own
      {"tab\tnew\nline", "tab_new_line"},
  };
  for (const auto& [input, expected] : snake_cases) EXPECT_EQ(to_snake_case(input), expected) << input;
}

TEST(CaseConversion, CapitalisesWithFullUpperMappings) {
  EXPECT_EQ(to_pascal_case("\xC3\x9F" "x y"), "SSxY");  // the mapping of ß is two characters
  EXPECT_EQ(to_camel_case("a \xC3\x9F" "b"), "aSSb");
  EXPECT_EQ(to_upper_snake_case("stra\xC3\x9F" "e Gr\xC3\xBC\xC3\x9F" "e"), "STRASSE_GR\xC3\x9CSSE");
  EXPECT_EQ(to_camel_case("\xEF\xAC\x81le name"), "\xEF\xAC\x81leName");  // first word is kept as lowered
  EXPECT_EQ(to_pascal_case("\xEF\xAC\x81le"), "FIle");
}

TEST(CaseConversion, InvalidBytesSeparateWords) {
  EXPECT_EQ(to_snake_case("ab\xFF" "cd\xE2\x82"), "ab_cd");
}

}  // namespace
}  // namespace rararodar
