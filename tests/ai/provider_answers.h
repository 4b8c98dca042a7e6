/*
 * Holds fixed provider answers as constexpr views that tests can use in place of a network reply.
 * The generated text sits at a different depth in each chat answer, from nested parts for Gemini
 * to a flat field for Ollama, and token counts are named differently too.
 */
#pragma once

#include <string_view>

// Small answers shaped like the providers' own example answers.
namespace rararodar::provider_answers {

// Unlike the other answers, this one ends with a newline after the closing brace, so its reader
// must accept trailing whitespace.
inline constexpr std::string_view kGemini = R"({
  "candidates": [{
    "content": {"parts": [{"text": "Hello there"}], "role": "model"},
    "finishReason": "STOP",
    "index": 0,
    "safetyRatings": [{"category": "HARM_CATEGORY_HARASSMENT", "probability": "NEGLIGIBLE"}],
    "avgLogprobs": -0.25
  }],
  "usageMetadata": {"promptTokenCount": 4, "candidatesTokenCount": 2, "totalTokenCount": 6},
  "modelVersion": "gemini-2.5-flash",
  "responseId": "mAitaLmkHPPlz7IPvtfUqQ4"
}
)";

// Several fields are null here, so a reader has to tolerate null where it might expect text or an
// object.
inline constexpr std::string_view kOpenAi = R"({
  "id": "chatcmpl-B9MBs8CjcvOU2jLn4n570S5qMJKcT",
  "object": "chat.completion",
  "created": 1741569952,
  "model": "gpt-4.1-2025-04-14",
  "choices": [{
    "index": 0,
    "message": {"role": "assistant", "content": "Hello! How can I assist you today?", "refusal": null, "annotations": []},
    "logprobs": null,
    "finish_reason": "stop"
  }],
  "usage": {"prompt_tokens": 19, "completion_tokens": 10, "total_tokens": 29,
            "prompt_tokens_details": {"cached_tokens": 0, "audio_tokens": 0}},
  "service_tier": "default",
  "system_fingerprint": null
})";

// Usage has no total here; a reader that wants one must add 2095 and 503 to get 2598.
inline constexpr std::string_view kAnthropic = R"({
  "id": "msg_013Zva2CMHLNnXjNJJKqJ2EF",
  "type": "message",
  "role": "assistant",
  "model": "claude-sonnet-5-5",
  "content": [{"type": "text", "text": "Hi! My name is Claude."}],
  "stop_reason": "end_turn",
  "stop_sequence": null,
  "usage": {"input_tokens": 2095, "output_tokens": 503}
})";

inline constexpr std::string_view kOllama = R"({
  "model": "llama3.2",
  "created_at": "2023-08-04T19:22:45.499127Z",
  "response": "The sky is blue because of Rayleigh scattering.",
  "done": true,
  "done_reason": "stop",
  "context": [1, 2, 3],
  "total_duration": 5043500667,
  "load_duration": 5025959,
  "prompt_eval_count": 26,
  "prompt_eval_duration": 325953000,
  "eval_count": 290,
  "eval_duration": 4709213000
})";

// The PNG signature and four more bytes, in Base64.
inline constexpr std::string_view kPngBase64 = "iVBORw0KGgoAAAAN";

// Repeats the text of kPngBase64, because a string_view cannot be spliced into a literal. Change
// both together.
inline constexpr std::string_view kImage =
    R"({"created": 1713833628, "data": [{"b64_json": "iVBORw0KGgoAAAAN"}], "usage": {"total_tokens": 100}})";

}  // namespace rararodar::provider_answers
