#include "ai/request_encoding.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "ai/ai_error_kind.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/try.h"
#include "common/utf.h"

namespace rararodar {
namespace {

using Body = std::expected<std::string, NetworkErrorKind>;
using nlohmann::json;

enum class RequestKind { Text, Vision, Image };

[[nodiscard]] std::expected<void, NetworkErrorKind> check_common(const AiProviderConfiguration& configuration,
                                                   std::string_view prompt, RequestKind kind) {
  RARARODAR_TRY(validate_ai_provider_configuration(configuration));
  if (kind == RequestKind::Image && configuration.provider_kind != AiProviderKind::OpenAI) {
    return std::unexpected(ai_error::kRequestRefused);
  }
  if (prompt.empty() || prompt.size() > kMaxPromptBytes) return std::unexpected(ai_error::kRequestRefused);
  // The body is UTF-8 JSON text, so a prompt must be valid UTF-8 to be carried unchanged.
  if (!is_valid_utf8(prompt)) return std::unexpected(ai_error::kRequestRefused);
  if (kind == RequestKind::Image && count_code_points(prompt) > kMaxImagePromptChars) {
    return std::unexpected(ai_error::kRequestRefused);
  }
  if (prompt.find('\0') != std::string_view::npos) return std::unexpected(ai_error::kRequestRefused);
  return {};
}

Body finish(const json& body) {
  std::string text = write_json_compact(body);
  if (text.size() > kMaxRequestBodyBytes) return std::unexpected(ai_error::kRequestRefused);
  return text;
}

json user_message(json content) { return json{{"content", std::move(content)}, {"role", "user"}}; }

}  // namespace

std::string png_to_base64(std::vector<std::byte> png) {
  std::string text = base64_encode(png);
  png.clear();
  png.shrink_to_fit();
  return text;
}

Body encode_text_request(const AiProviderConfiguration& configuration, std::string_view prompt) {
  RARARODAR_TRY(check_common(configuration, prompt, RequestKind::Text));
  const std::string text(prompt);
  const std::string& model = configuration.model_id;
  switch (configuration.provider_kind) {
    case AiProviderKind::Gemini:
      return finish(json{{"contents", json::array({json{{"parts", json::array({json{{"text", text}}})}, {"role", "user"}}})}});
    case AiProviderKind::OpenAI:
      return finish(json{{"messages", json::array({user_message(text)})}, {"model", model}});
    case AiProviderKind::Anthropic:
      return finish(json{{"max_tokens", 1024}, {"messages", json::array({user_message(text)})}, {"model", model}});
    case AiProviderKind::Ollama: return finish(json{{"model", model}, {"prompt", text}, {"stream", false}});
  }
  return std::unexpected(ai_error::kRequestRefused);
}

Body encode_vision_request_with_png(const AiProviderConfiguration& configuration, std::string_view prompt,
                                    std::vector<std::byte> png) {
  RARARODAR_TRY(check_common(configuration, prompt, RequestKind::Vision));
  if (png.size() > kMaxVisionPngBytes) return std::unexpected(ai_error::kRequestRefused);
  const std::string image = png_to_base64(std::move(png));
  const std::string text(prompt);
  const std::string& model = configuration.model_id;
  switch (configuration.provider_kind) {
    case AiProviderKind::Gemini: {
      json parts = json::array({json{{"text", text}},
                                json{{"inline_data", json{{"data", image}, {"mime_type", "image/png"}}}}});
      return finish(json{{"contents", json::array({json{{"parts", std::move(parts)}, {"role", "user"}}})}});
    }
    case AiProviderKind::OpenAI: {
      json content = json::array({json{{"text", text}, {"type", "text"}},
                                  json{{"image_url", json{{"url", "data:image/png;base64," + image}}},
                                       {"type", "image_url"}}});
      return finish(json{{"messages", json::array({user_message(std::move(content))})}, {"model", model}});
    }
    case AiProviderKind::Anthropic: {
      json content = json::array(
          {json{{"source", json{{"data", image}, {"media_type", "image/png"}, {"type", "base64"}}}, {"type", "image"}},
           json{{"text", text}, {"type", "text"}}});
      return finish(json{{"max_tokens", 4096},
                         {"messages", json::array({user_message(std::move(content))})},
                         {"model", model}});
    }
    case AiProviderKind::Ollama:
      return finish(json{{"images", json::array({image})}, {"model", model}, {"prompt", text}, {"stream", false}});
  }
  return std::unexpected(ai_error::kRequestRefused);
}

Body encode_vision_request(const AiProviderConfiguration& configuration, std::string_view prompt,
                           const Bgra8Image& image) {
  RARARODAR_TRY(check_common(configuration, prompt, RequestKind::Vision));
  auto png = encode_png(image);
  if (!png) return std::unexpected(ai_error::kRequestRefused);
  return encode_vision_request_with_png(configuration, prompt, std::move(*png));
}

Body encode_image_generation_request(const AiProviderConfiguration& configuration, std::string_view prompt) {
  RARARODAR_TRY(check_common(configuration, prompt, RequestKind::Image));
  return finish(json{{"model", configuration.model_id},
                     {"n", 1},
                     {"output_format", "png"},
                     {"prompt", std::string(prompt)},
                     {"quality", "medium"},
                     {"size", "1024x1024"}});
}

}  // namespace rararodar
