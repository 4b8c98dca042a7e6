/*
 * Pins the exact request bytes for the four provider kinds and the inputs that are refused before
 * a body exists. configuration_for builds a valid configuration that the tests use as it is or
 * break in one field, and the encoders turn it, a prompt and sometimes a picture into JSON or an
 * error. Golden strings cover the layout, and the limit tests work just below and just above the
 * size constants. The last test goes through the real PNG encoder instead of ready-made bytes.
 */
#include "ai/request_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/ai_error_kind.h"
#include "common/base64.h"
#include "common/json.h"

namespace rararodar {
namespace {

using Kind = AiProviderKind;

// The number of the kind indexes kBase, so the URLs must stand in the order of the enum's values,
// and a new kind needs its own entry. The parsed URL is dereferenced without a check, so each
// entry must be one that parse_provider_base_url accepts for its kind.
AiProviderConfiguration configuration_for(Kind kind, std::string model = "m-1") {
  static const std::string_view kBase[] = {"https://generativelanguage.googleapis.com", "https://api.openai.com",
                                           "https://api.anthropic.com", "http://127.0.0.1:11434"};
  AiProviderConfiguration configuration{
      .model_id = std::move(model),
      .endpoint = *parse_provider_base_url(kind, kBase[static_cast<int>(kind)]),
      .consent_disclosure_identifier = std::string(kConsentDisclosureIdentifier),
      .timeout_seconds = 30,
      .timeout_nanoseconds = 0,
      .provider_kind = kind,
      .api_key = std::nullopt,
  };
  return configuration;
}

std::vector<std::byte> bytes(std::string_view text) {
  std::vector<std::byte> out;
  for (char c : text) out.push_back(static_cast<std::byte>(c));
  return out;
}

TEST(RequestEncoding, TextBodiesOfEveryProvider) {
  // The comparison is byte for byte, so key order counts: the keys of each object are sorted,
  // which puts "max_tokens" before "messages" and "model".
  const std::pair<Kind, std::string_view> goldens[] = {
      {Kind::Gemini, R"({"contents":[{"parts":[{"text":"Hi"}],"role":"user"}]})"},
      {Kind::OpenAI, R"({"messages":[{"content":"Hi","role":"user"}],"model":"m-1"})"},
      {Kind::Anthropic, R"({"max_tokens":1024,"messages":[{"content":"Hi","role":"user"}],"model":"m-1"})"},
      {Kind::Ollama, R"({"model":"m-1","prompt":"Hi","stream":false})"},
  };
  for (const auto& [kind, golden] : goldens) {
    SCOPED_TRACE(testing::PrintToString(kind));
    EXPECT_EQ(encode_text_request(configuration_for(kind), "Hi"), golden);
  }
}

// Gemini and OpenAI get the text before the picture, Anthropic the picture before the text, and
// Ollama a separate "images" array. Anthropic's max_tokens is 4096 here but 1024 for plain text.
TEST(RequestEncoding, VisionBodiesOfEveryProviderKeepTheirPartOrder) {
  // "PNG" in Base64 is "UE5H".
  const std::pair<Kind, std::string_view> goldens[] = {
      {Kind::Gemini,
       R"({"contents":[{"parts":[{"text":"Hi"},{"inline_data":{"data":"UE5H","mime_type":"image/png"}}],"role":"user"}]})"},
      {Kind::OpenAI,
       R"({"messages":[{"content":[{"text":"Hi","type":"text"},{"image_url":{"url":"data:image/png;base64,UE5H"},"type":"image_url"}],"role":"user"}],"model":"m-1"})"},
      {Kind::Anthropic,
       R"({"max_tokens":4096,"messages":[{"content":[{"source":{"data":"UE5H","media_type":"image/png","type":"base64"},"type":"image"},{"text":"Hi","type":"text"}],"role":"user"}],"model":"m-1"})"},
      {Kind::Ollama, R"({"images":["UE5H"],"model":"m-1","prompt":"Hi","stream":false})"},
  };
  for (const auto& [kind, golden] : goldens) {
    SCOPED_TRACE(testing::PrintToString(kind));
    EXPECT_EQ(encode_vision_request_with_png(configuration_for(kind), "Hi", bytes("PNG")), golden);
  }
}

TEST(RequestEncoding, ImageGenerationBodyIsOpenAiOnly) {
  AiProviderConfiguration image = configuration_for(Kind::OpenAI, std::string(kOpenAiImageModelId));
  EXPECT_EQ(encode_image_generation_request(image, "A cat"),
            R"({"model":"gpt-image-2.5-flare","n":1,"output_format":"png","prompt":"A cat","quality":"medium","size":"1024x1024"})");
  // These configurations are valid in themselves, so the refusal comes from the kind alone.
  for (Kind kind : {Kind::Gemini, Kind::Anthropic, Kind::Ollama}) {
    EXPECT_EQ(encode_image_generation_request(configuration_for(kind), "A cat").error(), ai_error::kRequestRefused);
  }
}

TEST(RequestEncoding, PromptIsCarriedWithOnlyJsonEscapes) {
  const std::string prompt = "line\n\"quoted\" back\\slash \t\x01\x1f\x7f 日本語 </script>";
  auto body = encode_text_request(configuration_for(Kind::Ollama), prompt);
  ASSERT_TRUE(body.has_value());
  // Quotes, backslashes and control characters below 0x20 are escaped. The byte 0x7f, the Japanese
  // text and the slash in "</script>" go out as they are.
  EXPECT_EQ(*body,
            "{\"model\":\"m-1\",\"prompt\":\"line\\n\\\"quoted\\\" back\\\\slash \\t\\u0001\\u001f\x7f 日本語 "
            "</script>\",\"stream\":false}");
  // Reading the body back shows that the escaping loses nothing.
  auto read_back = read_json(*body, JsonReadOptions{});
  ASSERT_TRUE(read_back.has_value());
  EXPECT_EQ((*read_back)["prompt"], prompt);
}

TEST(RequestEncoding, PromptLimits) {
  const AiProviderConfiguration ollama = configuration_for(Kind::Ollama);
  EXPECT_EQ(encode_text_request(ollama, "").error(), ai_error::kRequestRefused);
  // The explicit length 3 keeps the NUL inside the string; without it the constructor would stop
  // there and pass the valid prompt "a".
  EXPECT_EQ(encode_text_request(ollama, std::string("a\0b", 3)).error(), ai_error::kRequestRefused);
  // 0xC3 opens a two-byte UTF-8 sequence, but "(" is no continuation byte, so the prompt is not
  // valid UTF-8.
  EXPECT_EQ(encode_text_request(ollama, "\xC3(").error(), ai_error::kRequestRefused);
  // The prompt itself may be 2 MiB, but its body then is not.
  EXPECT_EQ(encode_text_request(ollama, std::string(kMaxPromptBytes, 'a')).error(), ai_error::kRequestRefused);
  EXPECT_EQ(encode_text_request(ollama, std::string(kMaxPromptBytes + 1, 'a')).error(), ai_error::kRequestRefused);
  // The JSON around the prompt takes 42 bytes for the model "m-1". A prompt 100 bytes short of
  // kMaxPromptBytes thus makes a body 58 bytes short of it, while a prompt of the full size goes
  // 42 bytes over.
  auto near_limit = encode_text_request(ollama, std::string(kMaxPromptBytes - 100, 'a'));
  ASSERT_TRUE(near_limit.has_value());
  EXPECT_LE(near_limit->size(), kMaxRequestBodyBytes);

  // Image prompts count characters: 32,000 Japanese characters pass, one more does not.
  const AiProviderConfiguration image = configuration_for(Kind::OpenAI);
  std::string japanese;
  // Each character is three bytes in UTF-8, so the accepted prompt is 96,000 bytes long; a limit
  // counted in bytes would refuse it.
  for (int i = 0; i < 32'000; ++i) japanese += "字";
  EXPECT_TRUE(encode_image_generation_request(image, japanese).has_value());
  EXPECT_EQ(encode_image_generation_request(image, japanese + "字").error(), ai_error::kRequestRefused);
}

TEST(RequestEncoding, ConfigurationIsCheckedBeforeThePrompt) {
  AiProviderConfiguration broken = configuration_for(Kind::Gemini);
  broken.model_id.clear();
  // The empty prompt would be refused too, so the model id error shows which check runs first. The
  // next line does the same with a provider kind that cannot generate images.
  EXPECT_EQ(encode_text_request(broken, "").error(), ai_error::kInvalidModelId);
  EXPECT_EQ(encode_image_generation_request(broken, "x").error(), ai_error::kInvalidModelId);
  broken = configuration_for(Kind::Ollama);
  broken.timeout_seconds = 0;
  EXPECT_EQ(encode_vision_request_with_png(broken, "Hi", bytes("PNG")).error(), ai_error::kTimeoutOutOfRange);
}

TEST(RequestEncoding, VisionPngLimit) {
  const AiProviderConfiguration ollama = configuration_for(Kind::Ollama);
  // The bytes are zeros and not a PNG, so this encoder takes them without looking at the content.
  // 1,572,764 bytes become 2,097,020 characters of Base64, and the 58 bytes of JSON around them
  // bring the body to 2,097,078, still under 2 MiB (2,097,152).
  auto near_limit = encode_vision_request_with_png(ollama, "Hi", std::vector<std::byte>(kMaxVisionPngBytes - 100));
  ASSERT_TRUE(near_limit.has_value());
  EXPECT_LE(near_limit->size(), kMaxRequestBodyBytes);
  // A PNG of exactly 1.5 MiB is 2 MiB of Base64, so its body is over the body limit.
  EXPECT_EQ(encode_vision_request_with_png(ollama, "Hi", std::vector<std::byte>(kMaxVisionPngBytes)).error(),
            ai_error::kRequestRefused);
  EXPECT_EQ(encode_vision_request_with_png(ollama, "Hi", std::vector<std::byte>(kMaxVisionPngBytes + 1)).error(),
            ai_error::kRequestRefused);
}

TEST(RequestEncoding, VisionRequestCarriesThePngOfTheImage) {
  // Two rows of two pixels at four bytes each give a stride of 8 and no padding.
  std::vector<std::byte> pixels(2 * 2 * 4, std::byte{0x7f});
  auto image = make_bgra8_image(std::move(pixels), 2, 2, 8, "image/bgra8", 1 << 20);
  ASSERT_TRUE(image.has_value());
  auto body = encode_vision_request(configuration_for(Kind::Ollama), "What is this?", *image);
  ASSERT_TRUE(body.has_value());
  auto document = read_json(*body, JsonReadOptions{});
  ASSERT_TRUE(document.has_value());
  auto png = base64_decode((*document)["images"][0].get<std::string>());
  ASSERT_TRUE(png.has_value());
  // A PNG signature is eight bytes long and has "PNG" at positions 1 to 3, so this check also
  // keeps the indexing below in range.
  ASSERT_GE(png->size(), 8u);
  EXPECT_EQ(std::to_integer<int>((*png)[1]), 'P');
  EXPECT_EQ(std::to_integer<int>((*png)[2]), 'N');

  // An image the PNG encoder refuses (rows with padding) is kind 7.
  auto padded = make_bgra8_image(std::vector<std::byte>(2 * 12), 2, 2, 12, "image/bgra8", 1 << 20);
  // The image itself is valid with a stride of 12, so the refusal must come from the encoding.
  ASSERT_TRUE(padded.has_value());
  EXPECT_EQ(encode_vision_request(configuration_for(Kind::Ollama), "Hi", *padded).error(), ai_error::kRequestRefused);
}

}  // namespace
}  // namespace rararodar
