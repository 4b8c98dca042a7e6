/*
 * Turns the raw body of a provider's answer into checked text or PNG bytes. Text bodies pass a
 * size check, then the reader for their provider, then one common check of the resulting text.
 * Image bodies go through Base64 decoding with a size limit and a signature test. A body with
 * several candidates, choices or images is refused rather than reduced to its first entry.
 */
#include "ai/answer_decoding.h"

#include <algorithm>
#include <array>

#include "ai/ai_error_kind.h"
#include "ai/response_records.h"
#include "common/base64.h"
#include "common/try.h"

namespace rararodar {
namespace {

using Answer = std::expected<AiAnswerText, NetworkErrorKind>;

constexpr auto kMalformed = std::unexpected(ai_error::kMalformedAnswer);

// Joins the text parts of the only candidate without a separator, leaving out thought parts and
// parts without text. If nothing remains, the empty result is refused later by
// `check_answer_text`.
[[nodiscard]] Answer gemini_text(std::string_view body) {
  auto response = read_gemini_response(body);
  if (!response || response->candidates.size() != 1) return kMalformed;
  const GeminiCandidate& candidate = response->candidates.front();
  AiAnswerText answer{{}, candidate.finish_reason == "MAX_TOKENS"};
  for (const ResponseTextPart& part : candidate.parts) {
    if (part.thought || !part.text) continue;
    // Tested before appending, so the joined text never grows past the limit.
    if (answer.text.size() + part.text->size() > kMaxAnswerTextBytes) return kMalformed;
    answer.text += *part.text;
  }
  return answer;
}

[[nodiscard]] Answer openai_text(std::string_view body) {
  auto response = read_openai_response(body);
  if (!response || response->choices.size() != 1) return kMalformed;
  OpenAiChoice& choice = response->choices.front();
  return AiAnswerText{std::move(choice.content), choice.finish_reason == "length"};
}

[[nodiscard]] Answer anthropic_text(std::string_view body) {
  auto response = read_anthropic_response(body);
  if (!response || response->content.size() != 1) return kMalformed;
  AnthropicPart& part = response->content.front();
  // A single part of another type is malformed, even if it carries text.
  if (part.type != "text") return kMalformed;
  return AiAnswerText{std::move(part.text), response->stop_reason == "max_tokens"};
}

[[nodiscard]] Answer ollama_text(std::string_view body) {
  auto response = read_ollama_response(body);
  if (!response) return kMalformed;
  return AiAnswerText{std::move(response->response), response->done_reason == "length"};
}

constexpr std::array<std::byte, 8> kPngSignature = {std::byte{0x89}, std::byte{0x50}, std::byte{0x4E},
                                                    std::byte{0x47}, std::byte{0x0D}, std::byte{0x0A},
                                                    std::byte{0x1A}, std::byte{0x0A}};

// Decoding runs group by group and stops with 8 at the first group whose output passes the limit, so an
// oversized image is reported as such unless a fault comes before that group. Only that prefix is checked.
[[nodiscard]] std::expected<std::vector<std::byte>, NetworkErrorKind> decode_limited_base64(std::string_view text) {
  const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  // Relies on the caller having ensured a non-empty length divisible by 4, which also keeps the
  // subtraction from wrapping. For example, "QUI=" gives 4 / 4 * 3 - 1 = 2 bytes.
  const size_t decoded_size = text.size() / 4 * 3 - padding;
  if (decoded_size <= kMaxGeneratedImageBytes) {
    auto decoded = base64_decode(text);
    if (!decoded) return std::unexpected(ai_error::kMalformedAnswer);
    return std::move(*decoded);
  }
  // The first group whose output passes the limit: 4194304 / 3 + 1 = 1398102 groups, which hold up
  // to 4194306 bytes in 5592408 characters. Text that gets here has at least that many groups.
  const size_t crossing_group = kMaxGeneratedImageBytes / 3 + 1;
  std::string_view prefix = text.substr(0, crossing_group * 4);
  // Groups before the last may hold no padding at all.
  if (prefix.size() < text.size() && prefix.find('=') != std::string_view::npos) {
    return std::unexpected(ai_error::kMalformedAnswer);
  }
  if (!base64_decode(prefix)) return std::unexpected(ai_error::kMalformedAnswer);
  return std::unexpected(ai_error::kTooLarge);
}

}  // namespace

std::expected<std::string, NetworkErrorKind> check_answer_text(std::string text) {
  // Providers' readers can yield empty text, so this is where such an answer fails. A NUL is
  // refused at any position.
  if (text.empty() || text.size() > kMaxAnswerTextBytes || text.find('\0') != std::string::npos) return kMalformed;
  return text;
}

std::expected<AiAnswerText, NetworkErrorKind> decode_text_answer(AiProviderKind kind, std::string_view body) {
  if (body.empty() || body.size() > kMaxTextAnswerBodyBytes) return std::unexpected(ai_error::kTooLarge);
  // Starting as malformed means that a kind outside the four cases is reported as an error.
  Answer answer = kMalformed;
  switch (kind) {
    case AiProviderKind::Gemini: answer = gemini_text(body); break;
    case AiProviderKind::OpenAI: answer = openai_text(body); break;
    case AiProviderKind::Anthropic: answer = anthropic_text(body); break;
    case AiProviderKind::Ollama: answer = ollama_text(body); break;
  }
  if (!answer) return answer;
  // Only the text is replaced, so the mark for a cut answer survives the check.
  answer->text = RARARODAR_TRY(check_answer_text(std::move(answer->text)));
  return answer;
}

std::expected<std::vector<std::byte>, NetworkErrorKind> decode_image_answer(std::string_view body) {
  auto response = read_image_response(body);
  if (!response || response->b64_json.size() != 1) return std::unexpected(ai_error::kMalformedAnswer);
  const std::string& encoded = response->b64_json.front();
  // The character limit lies above the 5592408 characters that the largest allowed image needs.
  // Lengths between the two can therefore still be reported as too large, while longer ones are
  // malformed.
  if (encoded.empty() || encoded.size() > kMaxImageBase64Chars || encoded.size() % 4 != 0) {
    return std::unexpected(ai_error::kMalformedAnswer);
  }
  auto image = RARARODAR_TRY(decode_limited_base64(encoded));
  // The length test must come first, because `first(8)` needs at least 8 bytes. Nothing after the
  // signature is examined here.
  if (image.size() < kPngSignature.size() || !std::ranges::equal(std::span(image).first(8), kPngSignature)) {
    return std::unexpected(ai_error::kMalformedAnswer);
  }
  return image;
}

}  // namespace rararodar
