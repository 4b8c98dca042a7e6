#include "ai/response_records.h"

namespace rararodar {
namespace {

using Cursor = JsonRecordCursor;

RecordResult<void> read_into(Cursor& cursor, std::optional<std::string>& out) {
  auto value = cursor.read_string();
  if (!value) return std::unexpected(value.error());
  out = std::move(*value);
  return {};
}

RecordResult<void> read_into(Cursor& cursor, std::string& out) {
  auto value = cursor.read_string();
  if (!value) return std::unexpected(value.error());
  out = std::move(*value);
  return {};
}

RecordResult<void> check_string(Cursor& cursor) {
  auto value = cursor.read_string();
  if (!value) return std::unexpected(value.error());
  return {};
}

RecordResult<void> check_u64(Cursor& cursor) {
  auto value = cursor.read_u64();
  if (!value) return std::unexpected(value.error());
  return {};
}

// A member kept as any JSON value: the program reads nothing from it, so it is only checked, within the
// nesting limit.
RecordResult<void> check_kept(Cursor& cursor) { return cursor.skip_value(true); }

// ---- Gemini

constexpr RecordShape<4> kTextPartShape{
    "ResponseTextPart",
    {{{"text"}, {"thought", false, false}, {"thoughtSignature"}, {"partMetadata"}}},
    false};

RecordResult<ResponseTextPart> read_text_part(Cursor& cursor) {
  ResponseTextPart part;
  auto read = read_record(cursor, kTextPartShape, [&](size_t field) -> RecordResult<void> {
    switch (field) {
      case 0: return read_into(cursor, part.text);
      case 1: {
        auto thought = cursor.read_bool();
        if (!thought) return std::unexpected(thought.error());
        part.thought = *thought;
        return {};
      }
      case 2: return check_string(cursor);
      default: return check_kept(cursor);
    }
  });
  if (!read) return std::unexpected(read.error());
  return part;
}

constexpr RecordShape<2> kResponsePartsShape{"ResponseParts", {{{"parts", true, false}, {"role"}}}, false};

RecordResult<std::vector<ResponseTextPart>> read_response_parts(Cursor& cursor) {
  std::vector<ResponseTextPart> parts;
  auto read = read_record(cursor, kResponsePartsShape, [&](size_t field) -> RecordResult<void> {
    if (field == 1) return check_string(cursor);
    return read_array(cursor, [&]() -> RecordResult<void> {
      auto part = read_text_part(cursor);
      if (!part) return std::unexpected(part.error());
      parts.push_back(std::move(*part));
      return {};
    });
  });
  if (!read) return std::unexpected(read.error());
  return parts;
}

constexpr RecordShape<12> kCandidateShape{"GeminiCandidate",
                                          {{{"content", true, false},
                                            {"finishReason"},
                                            {"index"},
                                            {"safetyRatings"},
                                            {"citationMetadata"},
                                            {"tokenCount"},
                                            {"groundingAttributions"},
                                            {"groundingMetadata"},
                                            {"avgLogprobs"},
                                            {"logprobsResult"},
                                            {"urlContextMetadata"},
                                            {"finishMessage"}}},
                                          false};

RecordResult<GeminiCandidate> read_candidate(Cursor& cursor) {
  GeminiCandidate candidate;
  auto read = read_record(cursor, kCandidateShape, [&](size_t field) -> RecordResult<void> {
    switch (field) {
      case 0: {
        auto parts = read_response_parts(cursor);
        if (!parts) return std::unexpected(parts.error());
        candidate.parts = std::move(*parts);
        return {};
      }
      case 1: return read_into(cursor, candidate.finish_reason);
      case 2:
      case 5: return check_u64(cursor);
      case 8: {
        auto value = cursor.read_f64();
        if (!value) return std::unexpected(value.error());
        return {};
      }
      case 11: return check_string(cursor);
      default: return check_kept(cursor);
    }
  });
  if (!read) return std::unexpected(read.error());
  return candidate;
}

constexpr RecordShape<6> kGeminiResponseShape{"GeminiResponse",
                                              {{{"candidates", true, false},
                                                {"usageMetadata"},
                                                {"modelVersion"},
                                                {"responseId"},
                                                {"promptFeedback"},
                                                {"modelStatus"}}},
                                              false};

// ---- OpenAI chat

constexpr RecordShape<4> kOpenAiMessageShape{
    "OpenAiMessage", {{{"content", true, false}, {"role"}, {"refusal"}, {"annotations"}}}, true};

RecordResult<std::string> read_openai_message(Cursor& cursor) {
  std::string content;
  auto read = read_record(cursor, kOpenAiMessageShape, [&](size_t field) -> RecordResult<void> {
    switch (field) {
      case 0: return read_into(cursor, content);
      case 1: return check_string(cursor);
      case 2: return check_kept(cursor);
      default: return read_array(cursor, [&] { return check_kept(cursor); });
    }
  });
  if (!read) return std::unexpected(read.error());
  return content;
}

constexpr RecordShape<4> kOpenAiChoiceShape{
    "OpenAiChoice", {{{"message", true, false}, {"index"}, {"finish_reason"}, {"logprobs"}}}, true};

RecordResult<OpenAiChoice> read_openai_choice(Cursor& cursor) {
  OpenAiChoice choice;
  auto read = read_record(cursor, kOpenAiChoiceShape, [&](size_t field) -> RecordResult<void> {
    switch (field) {
      case 0: {
        auto content = read_openai_message(cursor);
        if (!content) return std::unexpected(content.error());
        choice.content = std::move(*content);
        return {};
      }
      case 1: return check_u64(cursor);
      case 2: return read_into(cursor, choice.finish_reason);
      default: return check_kept(cursor);
    }
  });
  if (!read) return std::unexpected(read.error());
  return choice;
}

constexpr RecordShape<8> kOpenAiResponseShape{"OpenAiResponse",
                                              {{{"choices", true, false},
                                                {"id"},
                                                {"object"},
                                                {"created"},
                                                {"model"},
                                                {"usage"},
                                                {"system_fingerprint"},
                                                {"service_tier"}}},
                                              true};

// ---- Anthropic

constexpr RecordShape<2> kAnthropicPartShape{"AnthropicPart", {{{"type", true, false}, {"text", true, false}}}, true};

RecordResult<AnthropicPart> read_anthropic_part(Cursor& cursor) {
  AnthropicPart part;
  auto read = read_record(cursor, kAnthropicPartShape, [&](size_t field) -> RecordResult<void> {
    return field == 0 ? read_into(cursor, part.type) : read_into(cursor, part.text);
  });
  if (!read) return std::unexpected(read.error());
  return part;
}

constexpr RecordShape<8> kAnthropicResponseShape{"AnthropicResponse",
                                                 {{{"content", true, false},
                                                   {"id"},
                                                   {"type"},
                                                   {"role"},
                                                   {"model"},
                                                   {"stop_reason"},
                                                   {"stop_sequence"},
                                                   {"usage"}}},
                                                 true};

// ---- Ollama

constexpr RecordShape<12> kOllamaResponseShape{"OllamaResponse",
                                               {{{"response", true, false},
                                                 {"model"},
                                                 {"created_at"},
                                                 {"done"},
                                                 {"done_reason"},
                                                 {"context"},
                                                 {"total_duration"},
                                                 {"load_duration"},
                                                 {"prompt_eval_count"},
                                                 {"prompt_eval_duration"},
                                                 {"eval_count"},
                                                 {"eval_duration"}}},
                                               true};

// ---- image

constexpr RecordShape<1> kImageItemShape{"ImageItem", {{{"b64_json", true, false}}}, false};
constexpr RecordShape<2> kImageResponseShape{"ImageResponse", {{{"data", true, false}, {"created"}}}, false};

}  // namespace

RecordResult<GeminiResponse> read_gemini_response(std::string_view body) {
  return read_whole_document<GeminiResponse>(body, [](Cursor& cursor) -> RecordResult<GeminiResponse> {
    GeminiResponse response;
    auto read = read_record(cursor, kGeminiResponseShape, [&](size_t field) -> RecordResult<void> {
      switch (field) {
        case 0:
          return read_array(cursor, [&]() -> RecordResult<void> {
            auto candidate = read_candidate(cursor);
            if (!candidate) return std::unexpected(candidate.error());
            response.candidates.push_back(std::move(*candidate));
            return {};
          });
        case 2:
        case 3: return check_string(cursor);
        default: return check_kept(cursor);
      }
    });
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

RecordResult<OpenAiResponse> read_openai_response(std::string_view body) {
  return read_whole_document<OpenAiResponse>(body, [](Cursor& cursor) -> RecordResult<OpenAiResponse> {
    OpenAiResponse response;
    auto read = read_record(cursor, kOpenAiResponseShape, [&](size_t field) -> RecordResult<void> {
      switch (field) {
        case 0:
          return read_array(cursor, [&]() -> RecordResult<void> {
            auto choice = read_openai_choice(cursor);
            if (!choice) return std::unexpected(choice.error());
            response.choices.push_back(std::move(*choice));
            return {};
          });
        case 3: return check_u64(cursor);
        case 5:
        case 6: return check_kept(cursor);
        default: return check_string(cursor);
      }
    });
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

RecordResult<AnthropicResponse> read_anthropic_response(std::string_view body) {
  return read_whole_document<AnthropicResponse>(body, [](Cursor& cursor) -> RecordResult<AnthropicResponse> {
    AnthropicResponse response;
    auto read = read_record(cursor, kAnthropicResponseShape, [&](size_t field) -> RecordResult<void> {
      switch (field) {
        case 0:
          return read_array(cursor, [&]() -> RecordResult<void> {
            auto part = read_anthropic_part(cursor);
            if (!part) return std::unexpected(part.error());
            response.content.push_back(std::move(*part));
            return {};
          });
        case 5: {
          auto kind = cursor.peek_kind();
          if (!kind) return std::unexpected(kind.error());
          if (*kind == Cursor::ValueKind::String) return read_into(cursor, response.stop_reason);
          return check_kept(cursor);
        }
        case 6:
        case 7: return check_kept(cursor);
        default: return check_string(cursor);
      }
    });
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

RecordResult<OllamaResponse> read_ollama_response(std::string_view body) {
  return read_whole_document<OllamaResponse>(body, [](Cursor& cursor) -> RecordResult<OllamaResponse> {
    OllamaResponse response;
    auto read = read_record(cursor, kOllamaResponseShape, [&](size_t field) -> RecordResult<void> {
      switch (field) {
        case 0: return read_into(cursor, response.response);
        case 1:
        case 2: return check_string(cursor);
        case 3: {
          auto done = cursor.read_bool();
          if (!done) return std::unexpected(done.error());
          response.done = *done;
          return {};
        }
        case 4: return read_into(cursor, response.done_reason);
        case 5: return read_array(cursor, [&] { return check_u64(cursor); });
        default: return check_u64(cursor);
      }
    });
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

RecordResult<ImageResponse> read_image_response(std::string_view body) {
  return read_whole_document<ImageResponse>(body, [](Cursor& cursor) -> RecordResult<ImageResponse> {
    ImageResponse response;
    auto read = read_record(cursor, kImageResponseShape, [&](size_t field) -> RecordResult<void> {
      if (field == 1) return check_u64(cursor);
      return read_array(cursor, [&]() -> RecordResult<void> {
        std::string encoded;
        auto item = read_record(cursor, kImageItemShape, [&](size_t) { return read_into(cursor, encoded); });
        if (!item) return item;
        response.b64_json.push_back(std::move(encoded));
        return {};
      });
    });
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

}  // namespace rararodar
