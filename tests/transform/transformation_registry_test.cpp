/*
 * Drives the transformation registry through its two entries: one runs an id on a ready input, the
 * other first picks an input from a clipboard item. Either gives a plan: finished plans hold the
 * result, pending ones describe work left to the caller, and failed ones hold an error. The
 * registry also has state that changes the outcome, namely the AI transport switch, the macro
 * switch, and the ids and formats of custom AI definitions and macros. Tests set that state before
 * the calls that depend on it, on a registry of their own.
 */
#include "transform/transformation_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "transform/builtin_preparation.h"
#include "transform/png_codec.h"
#include "transform/qr_codes.h"
#include "transform/test_images.h"

namespace rararodar {
namespace {

// Makes a clipboard item holding just the representations given, so a test can control what the
// registry has to choose from. Arguments go by position: text, HTML fragment, image, paths.
ClipboardData content(std::optional<std::string> text, std::optional<std::string> html_fragment = std::nullopt,
                      std::optional<Bgra8Image> image = std::nullopt, std::vector<std::string> paths = {}) {
  // Stays empty without a fragment, so the item has no HTML at all, which is different from having
  // empty HTML.
  std::optional<CfHtml> html;
  if (html_fragment) html = *build_cf_html_document(*html_fragment, 8388608);
  auto data = assemble_clipboard_data(std::move(text), std::move(html), std::move(image), std::move(paths), {});
  EXPECT_TRUE(data.has_value());
  return std::move(*data);
}

// Opaque 2x2 image with blue 10, green 20 and red 30. Each call gives equal pixels, so a plan's
// image can be compared with a fresh one.
Bgra8Image small_image() { return test::solid_image(2, 2, 10, 20, 30, 255); }

// Returns the whole plan type, not FailedPlan, so it compares directly with what the registry
// returns.
TransformationPlan rejected(const char* code) { return FailedPlan{TransformationError::rejected(code)}; }
// Carries no code or id, unlike the rejected and unknown errors.
TransformationPlan unavailable() { return FailedPlan{TransformationError::unavailable()}; }

// GoogleTest builds a new fixture for each test, so switches and definitions set in one test do
// not reach the next.
class Registry : public testing::Test {
 protected:
  // The work is in SetUp because ASSERT_TRUE returns from its function, which a constructor does
  // not allow. If it fails here, the test body is not run.
  void SetUp() override {
    // The local offset of one hour shows up in the Unix time result, where "0" becomes 01:00:00.
    auto created = create_transformation_registry(3600);
    ASSERT_TRUE(created.has_value());
    registry = std::move(*created);
  }
  std::unique_ptr<TransformationRegistry> registry;
};

// An id, a full legacy name and a short legacy name lead to the same transformation. Names are
// case-sensitive, so the all-lower-case one finds nothing.
TEST_F(Registry, RunsBuiltInsThroughIdsAndAliases) {
  const ClipboardData hello = content("hello world");
  EXPECT_EQ(registry->run_transformation_for_clipboard("text.base64.encode", hello),
            TransformationPlan(FinishedText{"aGVsbG8gd29ybGQ="}));
  EXPECT_EQ(
      registry->run_transformation_for_clipboard("Rararodar.Transformations.DevUtils.ToUpperCaseTransformation", hello),
      TransformationPlan(FinishedText{"HELLO_WORLD"}));
  EXPECT_EQ(registry->run_transformation_for_clipboard("ToUpperCaseTransformation", hello),
            TransformationPlan(FinishedText{"HELLO_WORLD"}));
  // For an id it cannot find, the clipboard entry reports plain unavailability, while direct
  // execution below names the id in its error.
  EXPECT_EQ(registry->run_transformation_for_clipboard("touppercasetransformation", hello), unavailable());
  EXPECT_EQ(registry->execute_transformation("no.such.id", TextInput{"x"}),
            TransformationPlan(FailedPlan{TransformationError::unknown("no.such.id")}));
  // Resolving an alias never fails: a name it does not know comes back unchanged.
  EXPECT_EQ(registry->canonical_transformation_id("QuotePathTransformation"), "path.quote");
  EXPECT_EQ(registry->canonical_transformation_id("unknown"), "unknown");
}

TEST_F(Registry, ProducesEachPlanKind) {
  // Has to come first, since the AI ids below would otherwise fail for want of a transport.
  registry->set_ai_transport_available(true);
  // The spaces around the address are trimmed before it goes into the plan.
  EXPECT_EQ(registry->execute_transformation("text.url.open", TextInput{" https://example.com "}),
            TransformationPlan(PendingOpenUrl{"https://example.com"}));
  // The fragment is wrapped in a full page that declares UTF-8.
  EXPECT_EQ(registry->execute_transformation("html.browser.preview", TextInput{"<b>x</b>"}),
            TransformationPlan(PendingHtmlPreview{
                "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><b>x</b></body></html>"}));
  EXPECT_EQ(registry->execute_transformation("text.summarize.ai", TextInput{"abc"}),
            TransformationPlan(PendingAiPrompt{"Please summarize the following text into about 3 bullet points in "
                                               "the same language as the text:\n\n<text>\nabc\n</text>",
                                               "transformation-summarize"}));
  EXPECT_EQ(registry->execute_transformation("text.image.generate.ai", TextInput{"a cat"}),
            TransformationPlan(PendingAiImage{"a cat", "transformation-image-generate"}));
  const auto markdown = registry->execute_transformation("text.markdown.html", TextInput{"# Title"});
  // Checked with ASSERT because std::get throws when the plan holds another kind. The Markdown
  // source stays as the plain text beside the HTML.
  ASSERT_TRUE(std::holds_alternative<FinishedHtml>(markdown));
  EXPECT_EQ(std::get<FinishedHtml>(markdown).plain_text, "# Title");

  const auto qr = registry->execute_transformation("text.qr.generate", TextInput{"A"});
  ASSERT_TRUE(std::holds_alternative<FinishedImage>(qr));
  EXPECT_EQ(std::get<FinishedImage>(qr).file_name, "qrcode.png");
  // Feeds the image just generated back in, so encoder and decoder are checked against each other
  // without a stored picture.
  EXPECT_EQ(registry->execute_transformation("image.qr.decode", ImageInput{std::get<FinishedImage>(qr).image}),
            TransformationPlan(FinishedText{"A"}));
  // A valid image without a code is rejected with its own code, not answered with empty text.
  EXPECT_EQ(registry->execute_transformation("image.qr.decode", ImageInput{small_image()}), rejected("qr_not_found"));

  const auto saved = registry->execute_transformation("image.save", ImageInput{small_image()});
  ASSERT_TRUE(std::holds_alternative<PendingSaveImage>(saved));
  EXPECT_EQ(std::get<PendingSaveImage>(saved).file_name, "image.png");
  // The plan holds PNG bytes, so they are decoded again and compared by pixel.
  EXPECT_EQ(validate_generated_png(std::get<PendingSaveImage>(saved).png), small_image());
  EXPECT_EQ(registry->execute_transformation("image.text.ai", ImageInput{small_image()}),
            TransformationPlan(PendingImageText{small_image()}));
  EXPECT_EQ(registry->execute_transformation("text.unix.convert", TextInput{"0"}),
            TransformationPlan(FinishedText{"1970-01-01 01:00:00"}));
}

// "The right path" depends on the transformation: name and quote take the first path, while the
// extension comes from the first path that has one. README has none, so x.tar.gz is used and gives
// just its last suffix, ".gz". The backslash in the first path counts as a separator.
TEST_F(Registry, RunsPathTransformationsOnTheRightPaths) {
  const ClipboardData files =
      content(std::nullopt, std::nullopt, std::nullopt, {"C:\\a\\README", "/b/x.tar.gz", "/c/$(x).txt"});
  EXPECT_EQ(registry->run_transformation_for_clipboard("path.name.extract", files),
            TransformationPlan(FinishedText{"README"}));
  EXPECT_EQ(registry->run_transformation_for_clipboard("path.extension.extract", files),
            TransformationPlan(FinishedText{".gz"}));
  EXPECT_EQ(registry->run_transformation_for_clipboard("path.quote", files),
            TransformationPlan(FinishedText{"'C:\\a\\README'"}));
  // A dot in a directory name is no extension, so "/b.d/file" does not help and the item is not
  // accepted.
  const ClipboardData no_extension = content(std::nullopt, std::nullopt, std::nullopt, {"/a/README", "/b.d/file"});
  EXPECT_FALSE(registry->transformation_accepts_input("path.extension.extract", no_extension));
  // Direct execution has no acceptance test before it, so the same lack appears as an
  // invalid_input error.
  EXPECT_EQ(registry->execute_transformation("path.extension.extract", FilePathsInput{{"/a/README"}}),
            rejected("invalid_input"));
  // The byte FF cannot occur in UTF-8, and a path result has to be text.
  EXPECT_EQ(registry->execute_transformation("path.name.extract", FilePathsInput{{"/a/\xff"}}),
            rejected("invalid_path_encoding"));
  // An empty list is the right format with nothing in it, hence invalid_input; text below is the
  // wrong format and gets a different code.
  EXPECT_EQ(registry->execute_transformation("path.name.extract", FilePathsInput{}), rejected("invalid_input"));
  EXPECT_EQ(registry->execute_transformation("path.name.extract", TextInput{"/a/b"}),
            rejected("unsupported_input_format"));
}

// The order of preference applies only among the formats a transformation takes. An item's HTML
// therefore beats its text for HTML extraction, while a text transformation passes over an image.
TEST_F(Registry, ChoosesImageThenHtmlThenPathsThenText) {
  const ClipboardData html_and_text = content("<p>plain</p>", "<p>from html</p>");
  EXPECT_EQ(registry->run_transformation_for_clipboard("html.text.extract", html_and_text),
            TransformationPlan(FinishedText{"from html"}));
  // Without HTML the plain text is itself read as markup, so the tags are gone from the result.
  EXPECT_EQ(registry->run_transformation_for_clipboard("html.text.extract", content("<p>plain</p>")),
            TransformationPlan(FinishedText{"plain"}));
  // An image is the only thing here and cannot be converted, so the run fails on the format.
  EXPECT_EQ(registry->run_transformation_for_clipboard("html.text.extract",
                                                       content(std::nullopt, std::nullopt, small_image())),
            rejected("unsupported_input_format"));
  // A text transformation on an item with an image and text works on the text.
  EXPECT_EQ(
      registry->run_transformation_for_clipboard("text.case.snake", content("Some Words", std::nullopt, small_image())),
      TransformationPlan(FinishedText{"some_words"}));
}

// The limit is inclusive: exactly that many bytes pass and one more fails.
TEST_F(Registry, LimitsInputSizes) {
  const std::string limit(kMaxTransformationInputBytes, 'a');
  EXPECT_FALSE(is_failed_plan(registry->execute_transformation("text.base64.encode", TextInput{limit})));
  EXPECT_EQ(registry->execute_transformation("text.base64.encode", TextInput{limit + "a"}),
            TransformationPlan(FailedPlan{TransformationError::input_too_large()}));
  // Each path fits alone, and only their sum is too large, by one byte when the limit is even. A
  // check of single paths would miss this.
  const std::vector<std::string> paths = {std::string(kMaxTransformationInputBytes / 2, 'p'),
                                          std::string(kMaxTransformationInputBytes / 2 + 1, 'q')};
  EXPECT_EQ(registry->execute_transformation("path.quote", FilePathsInput{paths}),
            TransformationPlan(FailedPlan{TransformationError::input_too_large()}));
}

// These two ids are registered but need a definition made at run time. Both switches are on, so
// the errors come from the missing definition and not from a closed gate.
TEST_F(Registry, RuntimeDefinitionPlaceholdersDoNotRunThemselves) {
  registry->set_ai_transport_available(true);
  registry->set_macros_enabled(true);
  EXPECT_EQ(registry->execute_transformation("ai.custom", TextInput{"x"}), rejected("runtime_definition_required"));
  EXPECT_EQ(registry->execute_transformation("macro.clipboard", TextInput{"x"}),
            rejected("runtime_definition_required"));
  // The legacy name and an image input end in the same error, so neither gets around the
  // placeholder.
  EXPECT_EQ(registry->execute_transformation("ClipboardMacroTransformation", ImageInput{small_image()}),
            rejected("runtime_definition_required"));
}

// What follows "Macro::" must be 1 to 128 characters without a space. The bad ids are empty, 129
// long and one with a space.
TEST_F(Registry, ChecksMacroIds) {
  for (const std::string& id :
       std::vector<std::string>{"Macro::", "Macro::" + std::string(129, 'a'), "Macro::has space"}) {
    // Set on each pass, because the pass before ended with macros off.
    registry->set_macros_enabled(true);
    EXPECT_EQ(registry->execute_transformation(id, TextInput{"x"}), rejected("invalid_runtime_definition_id")) << id;
    // The clipboard entry hides the reason and reports unavailability, while direct execution
    // names the bad id.
    EXPECT_EQ(registry->run_transformation_for_clipboard(id, content("x")), unavailable()) << id;
    registry->set_macros_enabled(false);
    // The switch is checked before the id, so with macros off even a malformed id is just
    // unavailable.
    EXPECT_EQ(registry->execute_transformation(id, TextInput{"x"}), unavailable()) << id;
  }
  registry->set_macros_enabled(true);
  // The longest id allowed. The plan holds it without the prefix, together with the input.
  const std::string longest = "Macro::" + std::string(128, 'a');
  EXPECT_EQ(registry->execute_transformation(longest, TextInput{"x"}),
            TransformationPlan(PendingMacro{std::string(128, 'a'), TextInput{"x"}}));
  // The prefix is case-sensitive, so this is looked up as an ordinary id and is unknown.
  EXPECT_EQ(registry->execute_transformation("macro::lower", TextInput{"x"}),
            TransformationPlan(FailedPlan{TransformationError::unknown("macro::lower")}));
}

// The registered types decide which inputs a macro may get, and the registry's own preference
// decides among them.
TEST_F(Registry, ChoosesMacroInputByItsRegisteredTypes) {
  registry->set_macros_enabled(true);
  registry->set_macro_formats({{"tidy", {"Text", "Html"}}, {"pics", {"Image"}}});
  const ClipboardData everything = content("text", "<b>html</b>", small_image(), {"/a/b"});
  // "tidy" lists Text before Html, yet HTML is chosen: the order of the list has no effect. The
  // image and paths are passed over because it does not list them.
  const auto html_run = registry->run_transformation_for_clipboard("Macro::tidy", everything);
  ASSERT_TRUE(std::holds_alternative<PendingMacro>(html_run));
  EXPECT_TRUE(std::holds_alternative<HtmlInput>(std::get<PendingMacro>(html_run).input));
  EXPECT_EQ(registry->run_transformation_for_clipboard("Macro::tidy", content("text")),
            TransformationPlan(PendingMacro{"tidy", TextInput{"text"}}));
  // "pics" takes images alone, so an item with only text is a format error and not a fallback to
  // text.
  EXPECT_EQ(registry->run_transformation_for_clipboard("Macro::pics", content("text")),
            rejected("unsupported_input_format"));
  EXPECT_EQ(registry->run_transformation_for_clipboard("Macro::pics", everything),
            TransformationPlan(PendingMacro{"pics", ImageInput{small_image()}}));
  // A well-formed macro id without registered types accepts nothing, even with macros on.
  EXPECT_FALSE(registry->transformation_accepts_input("Macro::unregistered", content("text")));
  EXPECT_TRUE(registry->is_transformation_available("Macro::tidy", content("text")));
  registry->set_macros_enabled(false);
  EXPECT_FALSE(registry->is_transformation_available("Macro::tidy", content("text")));
  // With macros off the run reports unavailability although the types are still registered.
  EXPECT_EQ(registry->run_transformation_for_clipboard("Macro::tidy", content("text")), unavailable());
}

// A custom definition wins over a built-in with the same id, but only under that exact id.
TEST_F(Registry, CustomAiDefinitionsShadowBuiltInIds) {
  registry->set_ai_transport_available(true);
  registry->set_custom_ai_definition_ids({"text.case.upper", "describe-image", "bad id"});
  registry->set_custom_ai_formats({{"text.case.upper", "Text"}, {"describe-image", "Image"}});
  EXPECT_EQ(registry->run_transformation_for_clipboard("text.case.upper", content("abc")),
            TransformationPlan(PendingCustomAi{"text.case.upper", TextInput{"abc"}, "transformation-custom"}));
  // The legacy name still reaches the built-in upper-casing, so "abc" gives "ABC" and no AI plan.
  EXPECT_EQ(registry->run_transformation_for_clipboard("ToUpperCaseTransformation", content("abc")),
            TransformationPlan(FinishedText{"ABC"}));
  // The shadowing definition takes text only, and the built-in is not tried in its place.
  EXPECT_EQ(
      registry->run_transformation_for_clipboard("text.case.upper", content(std::nullopt, std::nullopt, small_image())),
      rejected("unsupported_input_format"));
  EXPECT_EQ(registry->run_transformation_for_clipboard("describe-image", content("t", std::nullopt, small_image())),
            TransformationPlan(PendingCustomAi{"describe-image", ImageInput{small_image()}, "transformation-custom"}));
  // A malformed id can be set without complaint and is refused only when it is run.
  EXPECT_EQ(registry->execute_transformation("bad id", TextInput{"x"}), rejected("invalid_runtime_definition_id"));
  // Without a registered format the first input the placeholder takes wins: the image.
  registry->set_custom_ai_definition_ids({"no-format"});
  EXPECT_EQ(registry->run_transformation_for_clipboard("no-format", content("t", std::nullopt, small_image())),
            TransformationPlan(PendingCustomAi{"no-format", ImageInput{small_image()}, "transformation-custom"}));
  EXPECT_TRUE(registry->is_ai_transformation("no-format"));
}

// Without a transport, AI kinds fail with an error of their own, under their ids and legacy names
// alike, and are not offered. The transport is off in a new registry.
TEST_F(Registry, AiTransportGatesAiKindsOnly) {
  EXPECT_EQ(registry->execute_transformation("text.summarize.ai", TextInput{"x"}),
            TransformationPlan(FailedPlan{{TransformationErrorKind::AiTransportUnavailable, {}}}));
  EXPECT_EQ(registry->execute_transformation("TextToImageTransformation", TextInput{"x"}),
            TransformationPlan(FailedPlan{{TransformationErrorKind::AiTransportUnavailable, {}}}));
  EXPECT_FALSE(registry->is_transformation_available("text.summarize.ai", content("x")));
  // Despite the ending of its id, this one does not count as AI and is available without a
  // transport.
  EXPECT_FALSE(registry->is_ai_transformation("image.text.ai"));
  EXPECT_TRUE(
      registry->is_transformation_available("image.text.ai", content(std::nullopt, std::nullopt, small_image())));
  EXPECT_TRUE(registry->is_transformation_available("text.case.upper", content("x")));
  registry->set_custom_ai_definition_ids({"mine"});
  registry->set_custom_ai_formats({{"mine", "Text"}});
  // Custom definitions depend on the transport too, even with a registered format.
  EXPECT_FALSE(registry->is_transformation_available("mine", content("x")));
  registry->set_ai_transport_available(true);
  EXPECT_TRUE(registry->is_transformation_available("text.summarize.ai", content("x")));
  EXPECT_TRUE(registry->is_transformation_available("mine", content("x")));
  // Setting the ids replaces the whole list. "mine" still has its format and a transport, but
  // without its id it is no longer available.
  registry->set_custom_ai_definition_ids({});
  EXPECT_FALSE(registry->is_transformation_available("mine", content("x")));
}

// For these ids a matching format is not enough; the content must suit as well. Five are checked
// here, and path.extension.extract, which needs a path with an extension, is checked with the
// paths.
TEST_F(Registry, AcceptanceTestsTheContentOfSixIds) {
  EXPECT_TRUE(registry->transformation_accepts_input("text.json.format", content("  {\"a\": [1, 2]}  ")));
  EXPECT_FALSE(registry->transformation_accepts_input("text.json.format", content("{not json}")));
  EXPECT_TRUE(registry->transformation_accepts_input("text.base64.decode", content("aGVsbG8=")));
  // Lacks its "=", so the strict Base64 rule applies and not the forgiving one.
  EXPECT_FALSE(registry->transformation_accepts_input("text.base64.decode", content("aGVsbG8")));
  EXPECT_TRUE(registry->transformation_accepts_input("text.url.open", content("https://example.com")));
  // Reached by its legacy name, the content test still applies: an address without a scheme is
  // refused.
  EXPECT_FALSE(registry->transformation_accepts_input("OpenUrlTransformation", content("example.com")));
  EXPECT_TRUE(registry->transformation_accepts_input("text.unix.convert", content("1700000000")));
  EXPECT_FALSE(registry->transformation_accepts_input("text.unix.convert", content("yesterday")));
  EXPECT_TRUE(registry->transformation_accepts_input("text.color.convert", content("#ff0000")));
  EXPECT_FALSE(registry->transformation_accepts_input("text.color.convert", content("red-ish")));
  // Every other built-in only needs a matching input.
  EXPECT_TRUE(registry->transformation_accepts_input("text.case.upper", content("{not json}")));
  EXPECT_FALSE(registry->transformation_accepts_input("image.save", content("text")));
  // An unknown id is simply not accepted; no error is raised.
  EXPECT_FALSE(registry->transformation_accepts_input("nothing.like.this", content("text")));
}

// An empty query lists everything: the 36 built-ins less the two runtime placeholders make 34.
TEST_F(Registry, SearchesIdsAndDisplayNames) {
  EXPECT_EQ(registry->search_transformations("").size(), 34u);
  // The query is trimmed and letter case is ignored. The name returned is the registered one, not
  // the replacement title that transformation_display_name gives for this id.
  const auto json = registry->search_transformations("  JSON \t");
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0], (std::pair<std::string, std::string>("text.json.format", "Format JSON")));
  const auto all = registry->search_transformations("");
  // Pairs sort by id first, so callers get a stable order.
  EXPECT_TRUE(std::ranges::is_sorted(all));
  for (const auto& [id, name] : all) {
    EXPECT_NE(id, "ai.custom");
    EXPECT_NE(id, "macro.clipboard");
  }
  EXPECT_TRUE(registry->search_transformations("カスタム").empty());
  EXPECT_EQ(registry->search_transformations("qrコード").size(), 2u);
  // Ignoring case lets this match a display name such as "UPPER_CASE", although ids are written
  // with dots.
  EXPECT_EQ(registry->search_transformations("upper_case").size(), 1u);
}

}  // namespace
}  // namespace rararodar
