#include "ai/response_records.h"

namespace rararodar {
namespace {

using Cursor = JsonRecordCursor;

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

RecordResult<void> check_f64(Cursor& cursor) {
  auto value = cursor.read_f64();
  if (!value) return std::unexpected(value.error());
  return {};
}

// A member kept as any JSON value: the program reads nothing from it, so it is only checked, within the
// nesting limit.
RecordResult<void> check_kept(Cursor& cursor) { return cursor.skip_value(true); }

// ---- Gemini

RecordResult<ResponseTextPart> read_text_part(Cursor& cursor) {
  ResponseTextPart part;
  const JsonRecordFields<4> fields({{
      {"text", [&] { return store_value(cursor.read_string(), part.text); }, FieldPresence::OptionalOrNull},
      {"thought", [&] { return store_value(cursor.read_bool(), part.thought); }, FieldPresence::Optional},
      {"thoughtSignature", [&] { return check_string(cursor); }, FieldPresence::OptionalOrNull},
      {"partMetadata", [&] { return check_kept(cursor); }, FieldPresence::OptionalOrNull},
  }});
  auto read = read_record(cursor, "ResponseTextPart", fields, UndeclaredKeys::Skipped);
  if (!read) return std::unexpected(read.error());
  return part;
}

RecordResult<std::vector<ResponseTextPart>> read_response_parts(Cursor& cursor) {
  std::vector<ResponseTextPart> parts;
  const JsonRecordFields<2> fields({{
      {"parts",
       [&] {
         return read_array(cursor, [&]() -> RecordResult<void> {
           auto part = read_text_part(cursor);
           if (!part) return std::unexpected(part.error());
           parts.push_back(std::move(*part));
           return {};
         });
       }},
      {"role", [&] { return check_string(cursor); }, FieldPresence::OptionalOrNull},
  }});
  auto read = read_record(cursor, "ResponseParts", fields, UndeclaredKeys::Skipped);
  if (!read) return std::unexpected(read.error());
  return parts;
}

RecordResult<GeminiCandidate> read_candidate(Cursor& cursor) {
  GeminiCandidate candidate;
  constexpr auto maybe = FieldPresence::OptionalOrNull;
  const JsonRecordFields<12> fields({{
      {"content", [&] { return store_value(read_response_parts(cursor), candidate.parts); }},
      {"finishReason", [&] { return store_value(cursor.read_string(), candidate.finish_reason); }, maybe},
      {"index", [&] { return check_u64(cursor); }, maybe},
      {"safetyRatings", [&] { return check_kept(cursor); }, maybe},
      {"citationMetadata", [&] { return check_kept(cursor); }, maybe},
      {"tokenCount", [&] { return check_u64(cursor); }, maybe},
      {"groundingAttributions", [&] { return check_kept(cursor); }, maybe},
      {"groundingMetadata", [&] { return check_kept(cursor); }, maybe},
      {"avgLogprobs", [&] { return check_f64(cursor); }, maybe},
      {"logprobsResult", [&] { return check_kept(cursor); }, maybe},
      {"urlContextMetadata", [&] { return check_kept(cursor); }, maybe},
      {"finishMessage", [&] { return check_string(cursor); }, maybe},
  }});
  auto read = read_record(cursor, "GeminiCandidate", fields, UndeclaredKeys::Skipped);
  if (!read) return std::unexpected(read.error());
  return candidate;
}

// ---- OpenAI chat

RecordResult<std::string> read_openai_message(Cursor& cursor) {
  std::string content;
  constexpr auto maybe = FieldPresence::OptionalOrNull;
  const JsonRecordFields<4> fields({{
      {"content", [&] { return store_value(cursor.read_string(), content); }},
      {"role", [&] { return check_string(cursor); }, maybe},
      {"refusal", [&] { return check_kept(cursor); }, maybe},
      {"annotations", [&] { return read_array(cursor, [&] { return check_kept(cursor); }); }, maybe},
  }});
  auto read = read_record(cursor, "OpenAiMessage", fields, UndeclaredKeys::Refused);
  if (!read) return std::unexpected(read.error());
  return content;
}

RecordResult<OpenAiChoice> read_openai_choice(Cursor& cursor) {
  OpenAiChoice choice;
  constexpr auto maybe = FieldPresence::OptionalOrNull;
  const JsonRecordFields<4> fields({{
      {"message", [&] { return store_value(read_openai_message(cursor), choice.content); }},
      {"index", [&] { return check_u64(cursor); }, maybe},
      {"finish_reason", [&] { return store_value(cursor.read_string(), choice.finish_reason); }, maybe},
      {"logprobs", [&] { return check_kept(cursor); }, maybe},
  }});
  auto read = read_record(cursor, "OpenAiChoice", fields, UndeclaredKeys::Refused);
  if (!read) return std::unexpected(read.error());
  return choice;
}

// ---- Anthropic

RecordResult<AnthropicPart> read_anthropic_part(Cursor& cursor) {
  AnthropicPart part;
  const JsonRecordFields<2> fields({{
      {"type", [&] { return store_value(cursor.read_string(), part.type); }},
      {"text", [&] { return store_value(cursor.read_string(), part.text); }},
  }});
  auto read = read_record(cursor, "AnthropicPart", fields, UndeclaredKeys::Refused);
  if (!read) return std::unexpected(read.error());
  return part;
}

// ---- image

RecordResult<std::string> read_image_item(Cursor& cursor) {
  std::string encoded;
  using Fields = JsonRecordFields<1>;
  const Fields fields(std::array<Fields::Field, 1>{{
      {"b64_json", [&] { return store_value(cursor.read_string(), encoded); }},
  }});
  auto read = read_record(cursor, "ImageItem", fields, UndeclaredKeys::Skipped);
  if (!read) return std::unexpected(read.error());
  return encoded;
}

}  // namespace

RecordResult<GeminiResponse> read_gemini_response(std::string_view body) {
  return read_whole_document<GeminiResponse>(body, [](Cursor& cursor) -> RecordResult<GeminiResponse> {
    GeminiResponse response;
    constexpr auto maybe = FieldPresence::OptionalOrNull;
    const JsonRecordFields<6> fields({{
        {"candidates",
         [&] {
           return read_array(cursor, [&]() -> RecordResult<void> {
             auto candidate = read_candidate(cursor);
             if (!candidate) return std::unexpected(candidate.error());
             response.candidates.push_back(std::move(*candidate));
             return {};
           });
         }},
        {"usageMetadata", [&] { return check_kept(cursor); }, maybe},
        {"modelVersion", [&] { return check_string(cursor); }, maybe},
        {"responseId", [&] { return check_string(cursor); }, maybe},
        {"promptFeedback", [&] { return check_kept(cursor); }, maybe},
        {"modelStatus", [&] { return check_kept(cursor); }, maybe},
    }});
    auto read = read_record(cursor, "GeminiResponse", fields, UndeclaredKeys::Skipped);
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

RecordResult<OpenAiResponse> read_openai_response(std::string_view body) {
  return read_whole_document<OpenAiResponse>(body, [](Cursor& cursor) -> RecordResult<OpenAiResponse> {
    OpenAiResponse response;
    constexpr auto maybe = FieldPresence::OptionalOrNull;
    const JsonRecordFields<8> fields({{
        {"choices",
         [&] {
           return read_array(cursor, [&]() -> RecordResult<void> {
             auto choice = read_openai_choice(cursor);
             if (!choice) return std::unexpected(choice.error());
             response.choices.push_back(std::move(*choice));
             return {};
           });
         }},
        {"id", [&] { return check_string(cursor); }, maybe},
        {"object", [&] { return check_string(cursor); }, maybe},
        {"created", [&] { return check_u64(cursor); }, maybe},
        {"model", [&] { return check_string(cursor); }, maybe},
        {"usage", [&] { return check_kept(cursor); }, maybe},
        {"system_fingerprint", [&] { return check_kept(cursor); }, maybe},
        {"service_tier", [&] { return check_string(cursor); }, maybe},
    }});
    auto read = read_record(cursor, "OpenAiResponse", fields, UndeclaredKeys::Refused);
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

RecordResult<AnthropicResponse> read_anthropic_response(std::string_view body) {
  return read_whole_document<AnthropicResponse>(body, [](Cursor& cursor) -> RecordResult<AnthropicResponse> {
    AnthropicResponse response;
    constexpr auto maybe = FieldPresence::OptionalOrNull;
    // Kept only when it is a string; any other value is only checked.
    const auto read_stop_reason = [&]() -> RecordResult<void> {
      auto kind = cursor.peek_kind();
      if (!kind) return std::unexpected(kind.error());
      if (*kind == Cursor::ValueKind::String) return store_value(cursor.read_string(), response.stop_reason);
      return check_kept(cursor);
    };
    const JsonRecordFields<8> fields({{
        {"content",
         [&] {
           return read_array(cursor, [&]() -> RecordResult<void> {
             auto part = read_anthropic_part(cursor);
             if (!part) return std::unexpected(part.error());
             response.content.push_back(std::move(*part));
             return {};
           });
         }},
        {"id", [&] { return check_string(cursor); }, maybe},
        {"type", [&] { return check_string(cursor); }, maybe},
        {"role", [&] { return check_string(cursor); }, maybe},
        {"model", [&] { return check_string(cursor); }, maybe},
        {"stop_reason", read_stop_reason, maybe},
        {"stop_sequence", [&] { return check_kept(cursor); }, maybe},
        {"usage", [&] { return check_kept(cursor); }, maybe},
    }});
    auto read = read_record(cursor, "AnthropicResponse", fields, UndeclaredKeys::Refused);
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

RecordResult<OllamaResponse> read_ollama_response(std::string_view body) {
  return read_whole_document<OllamaResponse>(body, [](Cursor& cursor) -> RecordResult<OllamaResponse> {
    OllamaResponse response;
    constexpr auto maybe = FieldPresence::OptionalOrNull;
    const auto count = [&] { return check_u64(cursor); };
    const JsonRecordFields<12> fields({{
        {"response", [&] { return store_value(cursor.read_string(), response.response); }},
        {"model", [&] { return check_string(cursor); }, maybe},
        {"created_at", [&] { return check_string(cursor); }, maybe},
        {"done", [&] { return store_value(cursor.read_bool(), response.done); }, maybe},
        {"done_reason", [&] { return store_value(cursor.read_string(), response.done_reason); }, maybe},
        {"context", [&] { return read_array(cursor, count); }, maybe},
        {"total_duration", count, maybe},
        {"load_duration", count, maybe},
        {"prompt_eval_count", count, maybe},
        {"prompt_eval_duration", count, maybe},
        {"eval_count", count, maybe},
        {"eval_duration", count, maybe},
    }});
    auto read = read_record(cursor, "OllamaResponse", fields, UndeclaredKeys::Refused);
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

RecordResult<ImageResponse> read_image_response(std::string_view body) {
  return read_whole_document<ImageResponse>(body, [](Cursor& cursor) -> RecordResult<ImageResponse> {
    ImageResponse response;
    const JsonRecordFields<2> fields({{
        {"data",
         [&] {
           return read_array(cursor, [&]() -> RecordResult<void> {
             auto item = read_image_item(cursor);
             if (!item) return std::unexpected(item.error());
             response.b64_json.push_back(std::move(*item));
             return {};
           });
         }},
        {"created", [&] { return check_u64(cursor); }, FieldPresence::OptionalOrNull},
    }});
    auto read = read_record(cursor, "ImageResponse", fields, UndeclaredKeys::Skipped);
    if (!read) return std::unexpected(read.error());
    return response;
  });
}

}  // namespace rararodar
