/*
 * Fetches the list of models from the configured provider and returns it as one checked catalog.
 * fetch_model_catalog picks the route: a built-in list for the Vertex AI host, a page-by-page
 * listing for other Gemini hosts and Anthropic, and a single request for OpenAI and Ollama, with
 * follow-up detail requests for Ollama. Network traffic goes through send_catalog_request, which
 * gives each request the time left before a deadline shared by the whole fetch. Bodies are
 * interpreted by the parsers of the model catalog, and the finished list passes
 * check_catalog_model_ids before it is returned.
 */
#include "ai/model_catalog_fetch.h"

#include <algorithm>
#include <limits>
#include <set>

#include "ai/model_id_rules.h"
#include "common/json.h"

namespace rararodar {
namespace {

using Entries = std::vector<ModelCatalogEntry>;

std::unexpected<NetworkErrorKind> fail(NetworkErrorKind kind) { return std::unexpected(kind); }

// Stops at the maximum instead of wrapping round. A wrapped sum would be a small number, so the
// deadline would already seem past and every request would be refused.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

[[nodiscard]] AiResult<nlohmann::json> read_answer_json(std::string_view body) {
  auto value = read_json(body, JsonReadOptions{kMaxCatalogAnswerBytes, 127, false});
  // Every read failure, an oversized body included, becomes MalformedAnswer here, unlike in the
  // list parsers.
  if (!value) return fail(NetworkErrorKind::MalformedAnswer);
  return std::move(*value);
}

// The next Gemini cursor: absent, null or empty ends the listing; any other type is malformed.
[[nodiscard]] AiResult<std::string> gemini_next_cursor(std::string_view body) {
  auto value = read_answer_json(body);
  if (!value) return fail(value.error());
  if (!value->is_object()) return fail(NetworkErrorKind::MalformedAnswer);
  auto token = value->find("nextPageToken");
  if (token == value->end() || token->is_null()) return std::string();
  if (!token->is_string()) return fail(NetworkErrorKind::MalformedAnswer);
  return token->get<std::string>();
}

// Common form for both paged providers, so the fetch loop needs no knowledge of has_more or
// nextPageToken.
struct Page {
  Entries entries;
  std::string next_cursor;  // empty: the last page
};

// A Gemini body is parsed twice, once for the cursor and once for the models, because
// parse_gemini_model_list returns entries alone. Any other kind is read as an Anthropic page, so
// callers must pass one of these two.
[[nodiscard]] AiResult<Page> read_page(AiProviderKind kind, std::string_view body) {
  if (kind == AiProviderKind::Gemini) {
    auto cursor = gemini_next_cursor(body);
    if (!cursor) return fail(cursor.error());
    auto entries = parse_gemini_model_list(body);
    if (!entries) return fail(entries.error());
    return Page{std::move(*entries), std::move(*cursor)};
  }
  auto page = parse_anthropic_model_page(body);
  if (!page) return fail(page.error());
  if (!page->has_more) return Page{std::move(page->entries), {}};
  // Guards the dereference below. An empty cursor must not get through either, since the loop
  // would take it for the last page and return an incomplete list as complete.
  if (!page->last_id || page->last_id->empty()) return fail(NetworkErrorKind::MalformedAnswer);
  return Page{std::move(page->entries), std::move(*page->last_id)};
}

[[nodiscard]] AiResult<Entries> fetch_paged_model_catalog(const AiTransportContext& context,
                                            const AiProviderConfiguration& configuration, uint64_t deadline_ms,
                                            const CancelCheck& cancel) {
  const bool gemini = configuration.provider_kind == AiProviderKind::Gemini;
  const std::string path = gemini ? "/v1beta/models" : "/v1/models";
  const std::string key = gemini ? "pageToken" : "after_id";
  Entries models;
  std::set<std::string> seen_cursors;
  std::string cursor;
  for (int requests = 0;; ++requests) {
    // Eight pages are read at most. If the eighth still names a next page, the fetch fails with
    // TooLarge rather than returning a partial catalog.
    if (requests == kMaxCatalogPages) return fail(NetworkErrorKind::TooLarge);
    std::string target = path;
    // The cursor is empty for the first request alone, because an empty next cursor ends the loop.
    // Later targets look like "/v1/models?after_id=" followed by the encoded cursor.
    if (!cursor.empty()) {
      auto encoded = encode_page_token(cursor);
      if (!encoded) return fail(encoded.error());
      target += "?" + key + "=" + *encoded;
    }
    auto body = send_catalog_request(context, configuration, target, false, {}, deadline_ms, cancel);
    if (!body) return fail(body.error());
    auto page = read_page(configuration.provider_kind, *body);
    if (!page) return fail(page.error());
    models.insert(models.end(), std::make_move_iterator(page->entries.begin()),
                  std::make_move_iterator(page->entries.end()));
    // Checked after each page, so an oversized listing stops early. The count includes ids
    // repeated across pages, which are dropped only after the loop.
    if (models.size() > kMaxCatalogEntries) return fail(NetworkErrorKind::TooLarge);
    if (page->next_cursor.empty()) break;
    // A cursor seen before means the listing is going round in a circle, and asking on would fetch
    // the same pages again. The insert copies the cursor, so it must come before the move below.
    if (!seen_cursors.insert(page->next_cursor).second) return fail(NetworkErrorKind::MalformedAnswer);
    cursor = std::move(page->next_cursor);
  }
  // Each page was deduplicated on its own; this pass removes repeats between pages.
  return collect_catalog_entries(std::move(models));
}

// "capabilities" as an array of strings, or nothing when absent or of another shape.
std::optional<std::vector<std::string>> capabilities_of(std::string_view body) {
  auto value = read_answer_json(body);
  if (!value || !value->is_object()) return std::nullopt;
  auto found = value->find("capabilities");
  if (found == value->end() || !found->is_array()) return std::nullopt;
  std::vector<std::string> capabilities;
  for (const auto& item : *found) {
    // One odd item discards the whole list, so the model is left Undetermined instead of being
    // judged on part of its capabilities.
    if (!item.is_string()) return std::nullopt;
    capabilities.push_back(item.get<std::string>());
  }
  return capabilities;
}

// Asks the server about each model, the configured one first, until the budget or 32 requests run out.
[[nodiscard]] AiResult<void> fill_ollama_capabilities(const AiTransportContext& context,
                                        const AiProviderConfiguration& configuration, Entries& models,
                                        uint64_t deadline_ms, const CancelCheck& cancel) {
  // Indexes are reordered rather than the models, which keeps the catalog in the server's order.
  // With three models and the third configured, order becomes 2, 0, 1.
  std::vector<size_t> order(models.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::stable_partition(order, [&](size_t i) {
    return model_ids_equal(AiProviderKind::Ollama, models[i].id, configuration.model_id);
  });
  for (size_t n = 0; n < order.size() && n < kMaxOllamaDetailRequests; ++n) {
    // Running out of time is not an error: the loop ends, the function succeeds, and models not
    // yet asked about stay Undetermined.
    if (monotonic_now_ms() > deadline_ms) break;
    ModelCatalogEntry& model = models[order[n]];
    std::string body = write_json_compact(nlohmann::json{{"model", model.id}});
    auto answer = send_catalog_request(context, configuration, "/api/show", true, std::move(body), deadline_ms, cancel);
    // A failed detail request costs just that model its judgements. Cancellation is the exception
    // and ends the whole fetch, so that a cancelled call does not return a catalog.
    if (!answer) {
      if (answer.error() == NetworkErrorKind::Cancelled) return fail(NetworkErrorKind::Cancelled);
      continue;
    }
    auto capabilities = capabilities_of(*answer);
    if (!capabilities) continue;
    auto has = [&](std::string_view name) { return std::ranges::find(*capabilities, name) != capabilities->end(); };
    // A readable list is taken as complete: a missing name means Unsupported or No, and an empty
    // array gives both. Undetermined is left for models with no usable answer.
    model.text_generation = has("completion") ? TextGeneration::Supported : TextGeneration::Unsupported;
    model.image_input = has("vision") ? ImageInputSupport::Yes : ImageInputSupport::No;
  }
  return {};
}

}  // namespace

// The views point at string literals, so they stay valid after the returned vector is gone. An id
// added here is Supported only if kVertexAvailable lists it too; "gemini-3-pro-preview" is not
// there and becomes Undetermined.
std::vector<std::string_view> vertex_ai_builtin_models() {
  return {"gemini-3.8-flash",      "gemini-3.5-flash",   "gemini-3.1-pro-preview",
          "gemini-3-flash-preview", "gemini-3-pro-preview", "gemini-2.5-flash",
          "gemini-2.5-flash-preview-09-2025", "gemini-2.5-flash-lite", "gemini-2.5-pro"};
}

AiResult<std::vector<ModelCatalogEntry>> fetch_model_catalog(const AiTransportContext& context,
                                                            const AiProviderConfiguration& configuration,
                                                            const CancelCheck& cancel) {
  const AiProviderKind kind = configuration.provider_kind;
  Entries models;
  // This route sends no request, so it needs no deadline and does not consult cancel.
  if (kind == AiProviderKind::Gemini && configuration.endpoint.host == kVertexAiHost) {
    for (std::string_view id : vertex_ai_builtin_models()) {
      ModelCatalogEntry entry{std::string(id)};
      entry.text_generation =
          gemini_availability_label(id) == id ? TextGeneration::Supported : TextGeneration::Undetermined;
      models.push_back(std::move(entry));
    }
    return check_catalog_model_ids(kind, std::move(models));
  }
  // Set once and passed to every request below, so pages and detail requests share the ten seconds
  // instead of getting ten each.
  const uint64_t deadline_ms = saturating_add(monotonic_now_ms(), kCatalogBudgetMs);
  if (kind == AiProviderKind::Gemini || kind == AiProviderKind::Anthropic) {
    auto paged = fetch_paged_model_catalog(context, configuration, deadline_ms, cancel);
    if (!paged) return fail(paged.error());
    models = std::move(*paged);
  } else {
    // OpenAI and Ollama are asked once, without a cursor.
    auto body = send_catalog_request(context, configuration, kind == AiProviderKind::OpenAI ? "/v1/models" : "/api/tags",
                                     false, {}, deadline_ms, cancel);
    if (!body) return fail(body.error());
    auto listed = kind == AiProviderKind::OpenAI ? parse_openai_model_list(*body) : parse_ollama_tags(*body);
    if (!listed) return fail(listed.error());
    models = std::move(*listed);
    if (kind == AiProviderKind::Ollama) {
      if (auto filled = fill_ollama_capabilities(context, configuration, models, deadline_ms, cancel); !filled) {
        return fail(filled.error());
      }
    }
  }
  return check_catalog_model_ids(kind, std::move(models));
}

AiResult<std::string> send_catalog_request(const AiTransportContext& context,
                                           const AiProviderConfiguration& configuration,
                                           std::string_view path_and_query, bool post, std::string body,
                                           uint64_t deadline_ms, const CancelCheck& cancel) {
  // The clock is read once. Using the same value for the test and for left_ms guarantees that the
  // subtraction below is positive and cannot wrap.
  const uint64_t now = monotonic_now_ms();
  // At the deadline itself no time is left to give the request.
  if (now >= deadline_ms) return fail(NetworkErrorKind::DeadlineReached);
  // Path and query are joined separately, split at the first "?": "/v1/models?after_id=x" gives
  // "/v1/models" and "after_id=x".
  const size_t question = path_and_query.find('?');
  auto endpoint =
      question == std::string_view::npos
          ? join_endpoint_path(configuration.endpoint, configuration.provider_kind, path_and_query)
          : join_endpoint_path_with_query(configuration.endpoint, configuration.provider_kind,
                                          path_and_query.substr(0, question), path_and_query.substr(question + 1));
  if (!endpoint) return fail(endpoint.error());
  const uint64_t left_ms = deadline_ms - now;
  // The cast needs AuthHeaderKind and AiProviderKind to keep matching numeric values; reordering
  // either one would select the wrong header. The time left is passed as whole seconds plus
  // nanoseconds: 9999 ms becomes 9 and 999000000, which fits in 32 bits.
  auto request = build_ai_http_request(post, static_cast<AuthHeaderKind>(configuration.provider_kind),
                                       std::move(*endpoint), std::move(body), configuration.api_key,
                                       kMaxCatalogAnswerBytes, left_ms / 1000,
                                       static_cast<uint32_t>(left_ms % 1000) * 1000000,
                                       configuration.provider_kind == AiProviderKind::Ollama);
  if (!request) return fail(request.error());
  auto response = exchange_catalog_request(context, *request, cancel);
  if (!response) return fail(response.error());
  // Redirect statuses are refused here as well, so a body from outside 200 to 299 never reaches a
  // parser.
  if (response->status < 200 || response->status > 299) return fail(NetworkErrorKind::MalformedAnswer);
  return std::move(response->body);
}

AiResult<std::vector<ModelCatalogEntry>> fetch_ollama_models_for_setup(std::string_view base_url,
                                                                      NameResolver& resolver,
                                                                      const CancelCheck& cancel) {
  // Starts from the default settings and changes the provider and address alone, so the wizard's
  // address goes through the same configuration building and fetch as any other. No API keys are
  // supplied.
  AppSettings settings = default_settings();
  settings.selected_ai_provider = AiProviderKind::Ollama;
  settings.ollama_base_url = std::string(base_url);
  auto configuration =
      build_ai_provider_configuration(settings, AiApiKeys{}, kConsentDisclosureIdentifier, kAiCatalogTimeoutSeconds, 0);
  if (!configuration) return fail(configuration.error());
  // The context refers to the caller's resolver, which must stay alive until the fetch returns.
  const AiTransportContext context{resolver, new_certificate_policy()};
  return fetch_model_catalog(context, configuration->text, cancel);
}

}  // namespace rararodar
