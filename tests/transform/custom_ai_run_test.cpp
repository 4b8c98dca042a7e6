/*
 * Runs user-defined AI actions against a fake service that records what it is asked. The path
 * under test is: check the definition against the input, fill the prompt, choose the text, vision
 * or image request with its purpose, then turn the answer into clipboard data. The fake's public
 * fields set the next answer or failure, and its `sent` list shows which request went out, or that
 * none did.
 */
#include "transform/custom_ai_run.h"
#include "support/request_only_ai_service.h"

#include <gtest/gtest.h>

#include "transform/png_codec.h"
#include "transform/test_images.h"

namespace rararodar {
namespace {

struct SentRequest {
  std::string kind;  // "text", "vision", "image"
  std::string purpose;
  std::string prompt;
};

// Each call is recorded before `failure` is looked at, so `sent` counts failed requests too. An
// empty `sent` therefore proves that the service was not reached.
class FakeAiService final : public test::RequestOnlyAiService {
 public:
  AiResult<AiAnswerText> generate_text(std::string_view purpose,
                                                            std::string_view prompt) override {
    sent.push_back({"text", std::string(purpose), std::string(prompt)});
    if (failure) return std::unexpected(*failure);
    return AiAnswerText{text_answer, cut};
  }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view purpose, std::string_view prompt,
                                                              const Bgra8Image& image) override {
    sent.push_back({"vision", std::string(purpose), std::string(prompt)});
    seen_image = image;
    if (failure) return std::unexpected(*failure);
    return AiAnswerText{text_answer, cut};
  }
  std::expected<std::vector<std::byte>, NetworkErrorKind> generate_image(std::string_view purpose,
                                                                        std::string_view prompt) override {
    sent.push_back({"image", std::string(purpose), std::string(prompt)});
    if (failure) return std::unexpected(*failure);
    return image_answer;
  }

  std::vector<SentRequest> sent;
  // While set, it fails every kind of request and hides the prepared answers; it stays until it is
  // reset.
  std::optional<NetworkErrorKind> failure;
  std::string text_answer = "answer";
  // Goes out with text and vision answers only; generate_image has no such mark.
  bool cut = false;
  std::vector<std::byte> image_answer;
  // Holds the image of the latest vision request only, as each one overwrites it.
  std::optional<Bgra8Image> seen_image;
};

// The last two values make the definition enabled and not in need of review, the state in which it
// may run. The refusal test flips them one at a time.
CustomAiRunDefinition definition(std::string input_format, std::string prompt_template = "Do: {0}",
                              std::string output_format = "Text") {
  return {"my-def", std::move(prompt_template), std::move(input_format), std::move(output_format), true, false};
}

Bgra8Image small_image() { return test::solid_image(3, 2, 1, 2, 3, 255); }

// Markers are replaced in one pass over the template, and inserted text is not searched again:
// "[{0}]" with "x{0}y" gives "[x{0}y]". A template without a marker gets the input after a blank
// line. An image has no text of its own, so its marker becomes empty.
TEST(FillCustomAiPrompt, ReplacesEveryMarkerOnce) {
  EXPECT_EQ(fill_custom_ai_prompt(definition("Text", "A {0} B {0} C"), TextInput{"abc"}), "A abc B abc C");
  EXPECT_EQ(fill_custom_ai_prompt(definition("Text", "[{0}]"), TextInput{"x{0}y"}), "[x{0}y]");
  EXPECT_EQ(fill_custom_ai_prompt(definition("Text", "{{0}}"), TextInput{"v"}), "{v}");
  EXPECT_EQ(fill_custom_ai_prompt(definition("Text", "Summarise"), TextInput{"abc"}), "Summarise\n\nabc");
  EXPECT_EQ(fill_custom_ai_prompt(definition("FilePaths", "{0}"), FilePathsInput{{"/a/one.txt", "C:\\two.txt"}}),
            "/a/one.txt\nC:\\two.txt");
  EXPECT_EQ(fill_custom_ai_prompt(definition("Html", "{0}"), HtmlInput{"<b>x</b>"}), "<b>x</b>");
  EXPECT_EQ(fill_custom_ai_prompt(definition("Image", "see {0}"), ImageInput{small_image()}), "see ");
}

// The limit is inclusive and applies to the filled prompt, not to the input: `fits` is two bytes
// below it, yet three copies go far beyond.
TEST(FillCustomAiPrompt, RefusesPromptsAboveFourMebibytes) {
  const std::string fits(kMaxCustomAiPromptBytes - 2, 'x');
  EXPECT_TRUE(fill_custom_ai_prompt(definition("Text", "{0}"), TextInput{std::string(kMaxCustomAiPromptBytes, 'x')}));
  EXPECT_FALSE(
      fill_custom_ai_prompt(definition("Text", "{0}"), TextInput{std::string(kMaxCustomAiPromptBytes + 1, 'x')}));
  EXPECT_FALSE(fill_custom_ai_prompt(definition("Text", "{0}{0}{0}"), TextInput{fits}));
}

// An image as input decides first, even when the output is an image too; only then does an image
// output count.
TEST(CustomAiPurpose, FollowsTheFormats) {
  EXPECT_EQ(custom_ai_purpose(definition("Image", "", "Image")), "transformation-custom-vision");
  EXPECT_EQ(custom_ai_purpose(definition("Text", "", "Image")), "transformation-image-generate");
  EXPECT_EQ(custom_ai_purpose(definition("Html", "", "Html")), "transformation-custom");
}

TEST(RunCustomAiDefinition, SendsATextRequestAndReturnsText) {
  FakeAiService service;
  const auto result = run_custom_ai_definition(definition("FilePaths"), service, FilePathsInput{{"/a", "/b"}},
                                               std::nullopt, ClipboardLimits{});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->data.text(), "answer");
  EXPECT_FALSE(result->answer_cut);
  ASSERT_EQ(service.sent.size(), 1u);
  EXPECT_EQ(service.sent[0].kind, "text");
  EXPECT_EQ(service.sent[0].purpose, "transformation-custom");
  EXPECT_EQ(service.sent[0].prompt, "Do: /a\n/b");
}

// A text or vision answer cut at the output limit becomes the content all the same, marked cut.
TEST(RunCustomAiDefinition, KeepsAnAnswerCutAtTheOutputLimitAndMarksIt) {
  FakeAiService service;
  service.cut = true;
  service.text_answer = "The first half";
  // The two formats take different service calls, text and vision, so the mark has to survive on
  // both paths.
  for (const auto& [format, input] : {std::pair<std::string, TransformationInput>{"Text", TextInput{"x"}},
                                      std::pair<std::string, TransformationInput>{"Image", ImageInput{small_image()}}}) {
    SCOPED_TRACE(format);
    const auto result = run_custom_ai_definition(definition(format), service, input, std::nullopt, ClipboardLimits{});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->data.text(), "The first half");
    EXPECT_TRUE(result->answer_cut);
  }
}

// For an image the marker takes the text stored with the item. Without such text the request still
// goes out, with the marker left empty.
TEST(RunCustomAiDefinition, SendsImagesWithTheItemText) {
  FakeAiService service;
  ASSERT_TRUE(
      run_custom_ai_definition(definition("Image"), service, ImageInput{small_image()}, "caption", ClipboardLimits{}));
  ASSERT_TRUE(run_custom_ai_definition(definition("Image"), service, ImageInput{small_image()}, std::nullopt,
                                       ClipboardLimits{}));
  ASSERT_EQ(service.sent.size(), 2u);
  EXPECT_EQ(service.sent[0].kind, "vision");
  EXPECT_EQ(service.sent[0].purpose, "transformation-custom-vision");
  EXPECT_EQ(service.sent[0].prompt, "Do: caption");
  EXPECT_EQ(service.sent[1].prompt, "Do: ");
  EXPECT_EQ(service.seen_image, small_image());
}

// The picture is encoded as PNG for the fake and must come back equal after decoding, as image
// content without any text.
TEST(RunCustomAiDefinition, GeneratesImagesAndChecksThem) {
  FakeAiService service;
  service.image_answer = *encode_png(small_image());
  const auto result = run_custom_ai_definition(definition("Text", "Paint {0}", "Image"), service, TextInput{"a cat"},
                                               std::nullopt, ClipboardLimits{});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->data.image(), small_image());
  EXPECT_FALSE(result->data.text().has_value());
  EXPECT_EQ(service.sent[0].kind, "image");
  EXPECT_EQ(service.sent[0].purpose, "transformation-image-generate");

  // Eight bytes, as long as a PNG signature but not matching it. The service call itself succeeds,
  // so the error has to come from checking the answer.
  service.image_answer = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4},
                          std::byte{5}, std::byte{6}, std::byte{7}, std::byte{8}};
  EXPECT_EQ(run_custom_ai_definition(definition("Text", "", "Image"), service, TextInput{"x"}, std::nullopt,
                                     ClipboardLimits{}),
            std::unexpected(NetworkErrorKind::MalformedAnswer));
}

// One service serves every case, so the final check on `sent` covers them together. Definitions
// that may not run, and inputs that do not fit the format, share one error kind, although most of
// these rows involve no image. A prompt that is too long has its own.
TEST(RunCustomAiDefinition, RefusesBeforeSendingAnything) {
  FakeAiService service;
  CustomAiRunDefinition disabled = definition("Text");
  disabled.enabled = false;
  CustomAiRunDefinition in_review = definition("Text");
  in_review.needsReview = true;
  const std::vector<std::pair<CustomAiRunDefinition, TransformationInput>> refused = {
      {disabled, TextInput{"x"}},
      {in_review, TextInput{"x"}},
      {definition("Text"), HtmlInput{"<b>x</b>"}},
      {definition("text"), TextInput{"x"}},
      {definition("Image"), TextInput{"x"}},
  };
  for (const auto& [def, input] : refused) {
    EXPECT_EQ(run_custom_ai_definition(def, service, input, std::nullopt, ClipboardLimits{}),
              std::unexpected(NetworkErrorKind::ImageConfigurationMissing));
  }
  EXPECT_EQ(run_custom_ai_definition(definition("Text", "{0}"), service,
                                     TextInput{std::string(kMaxCustomAiPromptBytes + 1, 'x')}, std::nullopt,
                                     ClipboardLimits{}),
            std::unexpected(NetworkErrorKind::RequestBodyInvalid));
  EXPECT_TRUE(service.sent.empty());
}

TEST(RunCustomAiDefinition, PassesServiceFailuresAndRefusesUnusableAnswers) {
  FakeAiService service;
  service.failure = NetworkErrorKind::ConsentNotGranted;
  EXPECT_EQ(run_custom_ai_definition(definition("Text"), service, TextInput{"x"}, std::nullopt, ClipboardLimits{}),
            std::unexpected(NetworkErrorKind::ConsentNotGranted));
  // The fake checks `failure` before it answers, so without this reset the answers below would
  // never be returned.
  service.failure.reset();
  service.text_answer = "";
  EXPECT_EQ(run_custom_ai_definition(definition("Text"), service, TextInput{"x"}, std::nullopt, ClipboardLimits{}),
            std::unexpected(NetworkErrorKind::MalformedAnswer));
  // The explicit length of 10 keeps the part after the nul; built from the literal alone, the
  // string would end at "nul" and be an ordinary answer.
  service.text_answer = std::string("nul\0inside", 10);
  EXPECT_EQ(run_custom_ai_definition(definition("Text"), service, TextInput{"x"}, std::nullopt, ClipboardLimits{}),
            std::unexpected(NetworkErrorKind::MalformedAnswer));
}

}  // namespace
}  // namespace rararodar
