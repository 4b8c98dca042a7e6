#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_record.h"

namespace rararodar {

// The records of the providers' answers, holding what the decoders use; every other declared member is
// read for its type and dropped. Gemini and image records skip undeclared keys, the others refuse them.

struct ResponseTextPart {
  std::optional<std::string> text;
  bool thought = false;
};

struct GeminiCandidate {
  std::vector<ResponseTextPart> parts;  // of the candidate's content
  std::optional<std::string> finish_reason;
};

struct GeminiResponse {
  std::vector<GeminiCandidate> candidates;
};

struct OpenAiChoice {
  std::string content;  // of the choice's message
  std::optional<std::string> finish_reason;
};

struct OpenAiResponse {
  std::vector<OpenAiChoice> choices;
};

struct AnthropicPart {
  std::string type;
  std::string text;
};

struct AnthropicResponse {
  std::vector<AnthropicPart> content;
  std::optional<std::string> stop_reason;  // only when it is a string
};

struct OllamaResponse {
  std::string response;
  std::optional<bool> done;
  std::optional<std::string> done_reason;
};

struct ImageResponse {
  std::vector<std::string> b64_json;  // one per item of "data"
};

// Each reads a whole answer body: nesting at most 127 levels, white space only after the value.
[[nodiscard]] JsonRecordResult<GeminiResponse> read_gemini_response(std::string_view body);
[[nodiscard]] JsonRecordResult<OpenAiResponse> read_openai_response(std::string_view body);
[[nodiscard]] JsonRecordResult<AnthropicResponse> read_anthropic_response(std::string_view body);
[[nodiscard]] JsonRecordResult<OllamaResponse> read_ollama_response(std::string_view body);
[[nodiscard]] JsonRecordResult<ImageResponse> read_image_response(std::string_view body);

}  // namespace rararodar
