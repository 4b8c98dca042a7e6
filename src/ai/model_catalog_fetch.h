#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_transport.h"
#include "ai/model_catalog.h"
#include "ai/provider_configuration.h"

namespace rararodar {

inline constexpr uint64_t kCatalogBudgetMs = 10000;
inline constexpr uint64_t kMaxCatalogAnswerBytes = 524288;
inline constexpr int kMaxCatalogPages = 8;
inline constexpr size_t kMaxOllamaDetailRequests = 32;

// The Vertex AI host has no listing the program may use: its models come from this list.
std::vector<std::string_view> vertex_ai_builtin_models();

// The models a provider offers, within one 10-second budget, in the provider's order. For Ollama the
// configured model is asked about first, so it gets its capabilities even when the budget runs out.
[[nodiscard]] AiResult<std::vector<ModelCatalogEntry>> fetch_model_catalog(const AiTransportContext& context,
                                                                          const AiProviderConfiguration& configuration,
                                                                          const CancelCheck& cancel);

// The answer body of one catalog request (GET, or POST for the Ollama details); a status outside 2xx is 31.
[[nodiscard]] AiResult<std::string> send_catalog_request(const AiTransportContext& context,
                                                         const AiProviderConfiguration& configuration,
                                                         std::string_view path_and_query, bool post,
                                                         std::string body, uint64_t deadline_ms,
                                                         const CancelCheck& cancel);

// The models of the Ollama server the setup wizard names.
[[nodiscard]] AiResult<std::vector<ModelCatalogEntry>> fetch_ollama_models_for_setup(std::string_view base_url,
                                                                                    NameResolver& resolver,
                                                                                    const CancelCheck& cancel);

}  // namespace rararodar
