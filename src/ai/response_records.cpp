#include "ai/response_records.h"

#include "common/try.h"

namespace rararodar {

namespace {

constexpr auto maybe = FieldPresence::OptionalOrNull;

// An array whose elements are kept as any JSON value: only checked, within the nesting limit.
[[nodiscard]] JsonRecordResult<void> check_list_of_any(JsonRecordReader& reader) {
  RARARODAR_TRY(read_list<bool>(reader, [](JsonRecordReader& element) -> JsonRecordResult<bool> {
    RARARODAR_TRY(element.skip_value_within_depth());
    return true;
  }));
  return {};
}

// The providers' records may stop their array form after the required fields.
template <typename T, typename ReadMap>
[[nodiscard]] JsonRecordResult<T> read_mapped(JsonRecordReader& reader, std::string_view name, ReadMap&& map_fields) {
  return read_mapped_record<T>(reader, name, [&](JsonRecordMap& map, T& record) {
    map.array_needs_required_only();
    map_fields(map, record);
  });
}

template <typename T, typename ReadMap>
[[nodiscard]] JsonRecordResult<T> read_mapped_document(std::string_view body, std::string_view name, ReadMap map_fields) {
  return read_whole_json<T>(body, [&](JsonRecordReader& reader) { return read_mapped<T>(reader, name, map_fields); });
}

}  // namespace

// ---- Gemini

JsonRecordResult<void> read_json_value(JsonRecordReader& reader, ResponseTextPart& part) {
  auto read = read_mapped<ResponseTextPart>(reader, "ResponseTextPart", [](JsonRecordMap& map, ResponseTextPart& p) {
    map.field("text", p.text, maybe)
        .field("thought", p.thought, FieldPresence::Optional)
        .check<std::string>("thoughtSignature", maybe)
        .any("partMetadata", maybe)
        .undeclared_keys(UndeclaredKeys::Skipped);
  });
  return assign(std::move(read), part);
}

JsonRecordResult<void> read_json_value(JsonRecordReader& reader, GeminiCandidate& candidate) {
  auto read = read_mapped<GeminiCandidate>(reader, "GeminiCandidate", [](JsonRecordMap& map, GeminiCandidate& c) {
    map.field("content", c.parts,
              [](JsonRecordReader& r) {
                return read_mapped<std::vector<ResponseTextPart>>(
                    r, "ResponseParts", [](JsonRecordMap& parts, std::vector<ResponseTextPart>& list) {
                      parts.field("parts", list)
                          .check<std::string>("role", maybe)
                          .undeclared_keys(UndeclaredKeys::Skipped);
                    });
              })
        .field("finishReason", c.finish_reason, maybe)
        .check<uint64_t>("index", maybe)
        .any("safetyRatings", maybe)
        .any("citationMetadata", maybe)
        .check<uint64_t>("tokenCount", maybe)
        .any("groundingAttributions", maybe)
        .any("groundingMetadata", maybe)
        .check<double>("avgLogprobs", maybe)
        .any("logprobsResult", maybe)
        .any("urlContextMetadata", maybe)
        .check<std::string>("finishMessage", maybe)
        .undeclared_keys(UndeclaredKeys::Skipped);
  });
  return assign(std::move(read), candidate);
}

JsonRecordResult<GeminiResponse> read_gemini_response(std::string_view body) {
  return read_mapped_document<GeminiResponse>(body, "GeminiResponse", [](JsonRecordMap& map, GeminiResponse& r) {
    map.field("candidates", r.candidates)
        .any("usageMetadata", maybe)
        .check<std::string>("modelVersion", maybe)
        .check<std::string>("responseId", maybe)
        .any("promptFeedback", maybe)
        .any("modelStatus", maybe)
        .undeclared_keys(UndeclaredKeys::Skipped);
  });
}

// ---- OpenAI chat

JsonRecordResult<void> read_json_value(JsonRecordReader& reader, OpenAiChoice& choice) {
  auto read = read_mapped<OpenAiChoice>(reader, "OpenAiChoice", [](JsonRecordMap& map, OpenAiChoice& c) {
    map.field("message", c.content,
              [](JsonRecordReader& r) {
                return read_mapped<std::string>(r, "OpenAiMessage", [&r](JsonRecordMap& message, std::string& content) {
                  message.field("content", content)
                      .check<std::string>("role", maybe)
                      .any("refusal", maybe)
                      .field_with(
                          "annotations", [&r] { return check_list_of_any(r); }, maybe);
                });
              })
        .check<uint64_t>("index", maybe)
        .field("finish_reason", c.finish_reason, maybe)
        .any("logprobs", maybe);
  });
  return assign(std::move(read), choice);
}

JsonRecordResult<OpenAiResponse> read_openai_response(std::string_view body) {
  return read_mapped_document<OpenAiResponse>(body, "OpenAiResponse", [](JsonRecordMap& map, OpenAiResponse& r) {
    map.field("choices", r.choices)
        .check<std::string>("id", maybe)
        .check<std::string>("object", maybe)
        .check<uint64_t>("created", maybe)
        .check<std::string>("model", maybe)
        .any("usage", maybe)
        .any("system_fingerprint", maybe)
        .check<std::string>("service_tier", maybe);
  });
}

// ---- Anthropic

JsonRecordResult<void> read_json_value(JsonRecordReader& reader, AnthropicPart& part) {
  auto read = read_mapped<AnthropicPart>(reader, "AnthropicPart", [](JsonRecordMap& map, AnthropicPart& p) {
    map.field("type", p.type).field("text", p.text);
  });
  return assign(std::move(read), part);
}

JsonRecordResult<AnthropicResponse> read_anthropic_response(std::string_view body) {
  return read_mapped_document<AnthropicResponse>(
      body, "AnthropicResponse", [](JsonRecordMap& map, AnthropicResponse& r) {
        JsonRecordReader& reader = map.reader();
        // Kept only when it is a string; any other value is only checked.
        const auto read_stop_reason = [&reader, &r]() -> JsonRecordResult<void> {
          if (reader.peek() == '"') return assign(reader.read_string(), r.stop_reason.emplace());
          return reader.skip_value_within_depth();
        };
        map.field("content", r.content)
            .check<std::string>("id", maybe)
            .check<std::string>("type", maybe)
            .check<std::string>("role", maybe)
            .check<std::string>("model", maybe)
            .field_with("stop_reason", read_stop_reason, maybe)
            .any("stop_sequence", maybe)
            .any("usage", maybe);
      });
}

// ---- Ollama

JsonRecordResult<OllamaResponse> read_ollama_response(std::string_view body) {
  return read_mapped_document<OllamaResponse>(body, "OllamaResponse", [](JsonRecordMap& map, OllamaResponse& r) {
    map.field("response", r.response)
        .check<std::string>("model", maybe)
        .check<std::string>("created_at", maybe)
        .field("done", r.done, maybe)
        .field("done_reason", r.done_reason, maybe)
        .check<std::vector<uint64_t>>("context", maybe);
    for (const std::string_view count : {"total_duration", "load_duration", "prompt_eval_count", "prompt_eval_duration",
                                         "eval_count", "eval_duration"}) {
      map.check<uint64_t>(count, maybe);
    }
  });
}

// ---- image

JsonRecordResult<ImageResponse> read_image_response(std::string_view body) {
  return read_mapped_document<ImageResponse>(body, "ImageResponse", [](JsonRecordMap& map, ImageResponse& r) {
    map.field("data", r.b64_json,
              [](JsonRecordReader& reader) {
                return read_list<std::string>(reader, [](JsonRecordReader& item) {
                  return read_mapped<std::string>(item, "ImageItem", [](JsonRecordMap& fields, std::string& encoded) {
                    fields.field("b64_json", encoded).undeclared_keys(UndeclaredKeys::Skipped);
                  });
                });
              })
        .check<uint64_t>("created", maybe)
        .undeclared_keys(UndeclaredKeys::Skipped);
  });
}

}  // namespace rararodar
