#include "ai/provider_error_answer.h"

#include <algorithm>

#include "ai/ai_error_kind.h"
#include "common/ascii.h"
#include "common/json.h"

namespace rararodar {
namespace {

// Larger than any answer the transport lets through.
constexpr size_t kMaxErrorDocumentBytes = 8u << 20;

bool is_status_text(const nlohmann::json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return std::ranges::all_of(text, [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; });
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::optional<NetworkErrorKind> classify_message(std::string_view message) {
  if (contains(message, "api key") && contains(message, "invalid")) return ai_error::kApiKeyInvalid;
  if (contains(message, "invalid json payload") || contains(message, "unknown name")) return ai_error::kInvalidPayload;
  if ((contains(message, "model") && contains(message, "not found")) || contains(message, "model is not supported")) {
    return ai_error::kModelNotFound;
  }
  return std::nullopt;
}

[[nodiscard]] std::expected<void, NetworkErrorKind> classify_status(uint16_t status) {
  if (status >= 200 && status <= 299) return {};
  switch (status) {
    case 401: return std::unexpected(ai_error::kStatus401);
    case 403: return std::unexpected(ai_error::kStatus403);
    case 404: return std::unexpected(ai_error::kStatus404);
    case 429: return std::unexpected(ai_error::kStatus429);
    default: break;
  }
  if (status >= 400 && status <= 499) return std::unexpected(ai_error::kOtherClientStatus);
  if (status >= 500 && status <= 599) return std::unexpected(ai_error::kServerStatus);
  return std::unexpected(ai_error::kMalformedAnswer);
}

// The value at "/error/message", if any.
const nlohmann::json* error_message(const nlohmann::json& document) {
  if (!document.is_object()) return nullptr;
  auto error = document.find("error");
  if (error == document.end() || !error->is_object()) return nullptr;
  auto message = error->find("message");
  return message == error->end() ? nullptr : &*message;
}

}  // namespace

std::optional<std::string> find_error_status_text(const nlohmann::json& value) {
  if (value.is_array()) {
    for (const auto& element : value) {
      if (auto found = find_error_status_text(element)) return found;
    }
    return std::nullopt;
  }
  if (!value.is_object()) return std::nullopt;
  for (const char* key : {"reason", "status"}) {
    auto member = value.find(key);
    if (member != value.end() && is_status_text(*member)) return member->get<std::string>();
  }
  // nlohmann::json keeps members in ascending byte order of their names.
  for (const auto& member : value) {
    if (auto found = find_error_status_text(member)) return found;
  }
  return std::nullopt;
}

std::expected<void, NetworkErrorKind> classify_provider_answer(uint16_t status, std::string_view body) {
  auto document = read_json(body, JsonReadOptions{.max_bytes = kMaxErrorDocumentBytes, .max_depth = 127});
  if (document) {
    std::optional<std::string> status_text = find_error_status_text(*document);
    if (const nlohmann::json* message = error_message(*document); message && message->is_string()) {
      if (auto kind = classify_message(ascii_lowercase(message->get<std::string>()))) return std::unexpected(*kind);
    }
    if (status_text == "API_KEY_INVALID") return std::unexpected(ai_error::kApiKeyInvalid);
    if (status_text == "INVALID_ARGUMENT") return std::unexpected(ai_error::kInvalidArgument);
  }
  return classify_status(status);
}

}  // namespace rararodar
