/*
 * Turns the model lists that AI providers answer with into ModelCatalogEntry values, and turns a
 * finished catalog into labelled drop-down choices. Each list parser reads the body as
 * size-limited JSON and hands its array to parse_list with a converter for that provider;
 * collect_catalog_entries then checks and deduplicates the result. The converters combine what the
 * answer states with the built-in id tables and leave a judgement Undetermined where neither
 * decides. model_deprecation_notes later uses those judgements to hide, keep and label models. The
 * functions share constant tables and no mutable state.
 */
#include "ai/model_catalog.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "ai/ai_error_kind.h"
#include "ai/model_id_rules.h"
#include "common/ascii.h"
#include "common/json.h"
#include "common/try.h"

namespace rararodar {
namespace {

using nlohmann::json;
using Entries = std::expected<std::vector<ModelCatalogEntry>, NetworkErrorKind>;
using Entry = std::expected<ModelCatalogEntry, NetworkErrorKind>;

// Equals kMaxCatalogAnswerBytes (524288) in the fetch header. If that limit alone were raised,
// larger answers would be received and then refused here as TooLarge.
constexpr size_t kMaxCatalogPageBytes = 512 * 1024;
constexpr size_t kMaxPageTokenBytes = 2048;

// One ready-made error that converts to each std::expected returned here, whatever its value type.
constexpr auto kMalformed = std::unexpected(ai_error::kMalformedAnswer);

constexpr std::array<std::string_view, 3> kRetiredGemini = {"gemini-2.0-flash", "gemini-2.0-flash-lite",
                                                            "gemini-2.5-flash-lite-preview-09-2025"};
constexpr std::array<std::string_view, 17> kRetiredOpenAi = {
    "sora-2",           "sora-2-pro",           "dall-e-2",           "dall-e-3",
    "gpt-5-codex",      "babbage-002",          "davinci-002",        "gpt-5.1-codex",
    "gpt-5.2-codex",    "gpt-5.1-codex-max",    "gpt-5.1-codex-mini", "chatgpt-4o-latest",
    "codex-mini-latest", "gpt-5-chat-latest",   "gpt-5.1-chat-latest", "gpt-3.5-turbo-1106",
    "gpt-3.5-turbo-instruct"};
constexpr std::array<std::string_view, 2> kRetiredAnthropic = {"claude-3-5-sonnet-20240620",
                                                               "claude-3-5-sonnet-20241022"};

// Base names; is_openai_chat_model also accepts them with a date suffix, so dated snapshots need
// no row of their own.
constexpr std::array<std::string_view, 19> kOpenAiChatModels = {
    "gpt-6-astra", "gpt-6.1-sol", "gpt-6-sol",    "gpt-6-luna", "gpt-5.6-sol",  "gpt-5.6-terra", "gpt-5.6-luna",
    "gpt-5.5",     "gpt-5.4",     "gpt-5.4-mini", "gpt-5.2",    "gpt-5",        "gpt-5-mini",    "gpt-5-nano",
    "gpt-4.1",     "gpt-4.1-mini", "gpt-4o",      "gpt-4o-mini", "o3"};
constexpr std::array<std::string_view, 16> kOpenAiNonTextPrefixes = {
    "dall-e-",           "gpt-image-",      "omni-moderation-", "text-moderation-",
    "text-embedding-",   "tts-",            "whisper-",         "gpt-4o-transcribe",
    "gpt-4o-mini-transcribe", "gpt-4o-mini-tts", "gpt-realtime", "gpt-live",
    "gpt-transcribe",    "sora-",           "babbage-",         "davinci-"};
constexpr std::array<std::string_view, 15> kOpenAiDeprecated = {
    "tts-1",          "tts-1-hd",           "gpt-audio",         "gpt-audio-mini",
    "gpt-realtime",   "gpt-realtime-mini",  "o3-2025-04-16",     "o3-pro-2025-06-10",
    "gpt-4o-transcribe", "gpt-4o-mini-transcribe", "gpt-4o-transcribe-diarize", "gpt-5-2025-08-07",
    "gpt-5-mini-2025-08-07", "gpt-5-nano-2025-08-07", "gpt-5-pro-2025-10-06"};
// Ids that gemini_availability_label returns without a note. fetch_model_catalog also relies on
// this to mark the built-in Vertex models Supported.
constexpr std::array<std::string_view, 7> kVertexAvailable = {
    "gemini-2.5-pro",   "gemini-2.5-flash",       "gemini-2.5-flash-lite",  "gemini-3.5-flash",
    "gemini-3.8-flash", "gemini-3.1-pro-preview", "gemini-3-flash-preview"};

constexpr std::string_view kRetiredNote = "（廃止済み・保存中）";

// Exact, case-sensitive match: a dated or suffixed variant of a listed id is not found and needs
// its own row.
template <size_t N>
bool is_listed(const std::array<std::string_view, N>& list, std::string_view id) {
  return std::ranges::find(list, id) != list.end();
}

// "-" followed by four digits, "-", two digits, "-", two digits.
bool is_date_suffix(std::string_view text) {
  // The length test comes first, so the fixed indexes below stay in range for short or empty text.
  // Digits are checked for form, not as a calendar date: "-2025-99-99" passes.
  if (text.size() != 11 || text[0] != '-' || text[5] != '-' || text[8] != '-') return false;
  for (size_t i : {1, 2, 3, 4, 6, 7, 9, 10}) {
    if (!is_ascii_digit(text[i])) return false;
  }
  return true;
}

// "gpt-5-2025-08-07" matches "gpt-5" because the rest, "-2025-08-07", is a date suffix.
// "gpt-5-pro-2025-10-06" does not, since "-pro-2025-10-06" is left over. A plain prefix test would
// take in every such variant.
bool is_openai_chat_model(std::string_view id) {
  return std::ranges::any_of(kOpenAiChatModels, [id](std::string_view model) {
    return id == model || (id.starts_with(model) && is_date_suffix(id.substr(model.size())));
  });
}

[[nodiscard]] std::expected<json, NetworkErrorKind> read_page(std::string_view body) {
  auto document = read_json(body, JsonReadOptions{.max_bytes = kMaxCatalogPageBytes, .max_depth = 127});
  if (!document) {
    // Size is kept apart from the other read failures, which all become a malformed answer.
    return std::unexpected(document.error().kind == JsonReadErrorKind::TooLarge ? ai_error::kTooLarge
                                                                                : ai_error::kMalformedAnswer);
  }
  return std::move(*document);
}

// Returns a pointer into element, valid while element lives, or null when element is not an object
// or the member is absent or not a string. Callers may therefore use get_ref<const std::string&>
// on the result without a type error.
const json* string_member(const json& element, std::string_view key) {
  if (!element.is_object()) return nullptr;
  auto member = element.find(key);
  if (member == element.end() || !member->is_string()) return nullptr;
  return &*member;
}

// One element that to_entry rejects fails the whole list; nothing is skipped. An empty array is
// accepted and gives an empty catalog.
template <typename ToEntry>
[[nodiscard]] Entries parse_list(const json& document, std::string_view array_key, ToEntry&& to_entry) {
  if (!document.is_object()) return kMalformed;
  auto list = document.find(array_key);
  if (list == document.end() || !list->is_array()) return kMalformed;
  std::vector<ModelCatalogEntry> entries;
  // Caps the up-front allocation at 257 entries however long the array is. It is not a limit on
  // the list: the vector may still grow, and collect_catalog_entries enforces the maximum after
  // dropping repeats.
  entries.reserve(std::min(list->size(), kMaxCatalogEntries + 1));
  for (const json& element : *list) {
    auto entry = RARARODAR_TRY(to_entry(element));
    entries.push_back(std::move(entry));
  }
  return collect_catalog_entries(std::move(entries));
}

[[nodiscard]] Entry gemini_catalog_entry(const json& element) {
  constexpr std::string_view kPrefix = "models/";
  const json* name = string_member(element, "name");
  if (!name || !name->get_ref<const std::string&>().starts_with(kPrefix)) return kMalformed;
  // "models/gemini-2.5-pro" becomes "gemini-2.5-pro", the form used by the id tables.
  ModelCatalogEntry entry{.id = name->get<std::string>().substr(kPrefix.size())};
  auto methods = element.find("supportedGenerationMethods");
  // get_ref throws on a non-string, so every item is checked before the search. A missing or oddly
  // typed list leaves the judgement Undetermined, while an empty array counts as Unsupported.
  if (methods != element.end() && methods->is_array() &&
      std::ranges::all_of(*methods, [](const json& method) { return method.is_string(); })) {
    const bool generates = std::ranges::any_of(*methods, [](const json& method) {
      return method.get_ref<const std::string&>() == "generateContent";
    });
    entry.text_generation = generates ? TextGeneration::Supported : TextGeneration::Unsupported;
  }
  // Runs after the method check so that it can override it: an id containing "-tts" ends as
  // Unsupported even if generateContent is listed.
  for (std::string_view marker : {"-tts", "-live", "-transcribe"}) {
    if (entry.id.find(marker) != std::string::npos) entry.text_generation = TextGeneration::Unsupported;
  }
  entry.lifecycle = is_listed(kRetiredGemini, entry.id) ? ModelLifecycle::Retired : ModelLifecycle::Undetermined;
  return entry;
}

[[nodiscard]] Entry openai_catalog_entry(const json& element) {
  const json* id = string_member(element, "id");
  if (!id) return kMalformed;
  ModelCatalogEntry entry{.id = id->get<std::string>()};
  // The chat table is asked before the prefixes, and an id that matches neither stays
  // Undetermined. For example, "gpt-4o-mini-tts" fails the chat test because "-tts" is no date,
  // and then matches a non-text prefix.
  if (is_openai_chat_model(entry.id)) {
    entry.text_generation = TextGeneration::Supported;
  } else if (std::ranges::any_of(kOpenAiNonTextPrefixes,
                                 [&](std::string_view prefix) { return entry.id.starts_with(prefix); })) {
    entry.text_generation = TextGeneration::Unsupported;
  }
  // Retired wins over Deprecated if an id is in both tables. An id in neither keeps the
  // Undetermined lifecycle rather than being taken as Active.
  if (is_retired_model(AiProviderKind::OpenAI, entry.id)) {
    entry.lifecycle = ModelLifecycle::Retired;
  } else if (is_listed(kOpenAiDeprecated, entry.id)) {
    entry.lifecycle = ModelLifecycle::Deprecated;
  }
  return entry;
}

[[nodiscard]] Entry anthropic_catalog_entry(const json& element) {
  const json* id = string_member(element, "id");
  if (!id) return kMalformed;
  ModelCatalogEntry entry{.id = id->get<std::string>()};
  const json* lifecycle = string_member(element, "lifecycle");
  const std::string_view stated = lifecycle ? std::string_view(lifecycle->get_ref<const std::string&>()) : "";
  // A recognised lifecycle in the answer takes precedence over the built-in table, so a listed id
  // stated as "active" stays Active. A missing or unknown value falls through to the table and
  // otherwise remains Undetermined.
  if (stated == "active") {
    entry.lifecycle = ModelLifecycle::Active;
  } else if (stated == "deprecated") {
    entry.lifecycle = ModelLifecycle::Deprecated;
  } else if (stated == "retired" || is_listed(kRetiredAnthropic, entry.id)) {
    entry.lifecycle = ModelLifecycle::Retired;
  }
  if (entry.id.starts_with("claude-")) entry.text_generation = TextGeneration::Supported;
  return entry;
}

// The tag list carries no capabilities used here, so both support judgements start Undetermined;
// fill_ollama_capabilities sets them later from one request per model.
[[nodiscard]] Entry ollama_catalog_entry(const json& element) {
  const json* name = string_member(element, "name");
  if (!name) return kMalformed;
  return ModelCatalogEntry{.id = name->get<std::string>(),
                           .text_generation = TextGeneration::Undetermined,
                           .image_input = ImageInputSupport::Undetermined,
                           .lifecycle = ModelLifecycle::Active};
}

}  // namespace

// Keeps the input order. It runs once for each parsed list and again over the joined pages of a
// paged listing, because one page cannot reveal repeats in another.
Entries collect_catalog_entries(std::vector<ModelCatalogEntry> entries) {
  std::vector<ModelCatalogEntry> catalog;
  std::unordered_set<std::string> seen;
  for (ModelCatalogEntry& entry : entries) {
    if (!is_catalog_model_id(entry.id)) return kMalformed;
    // Repeats are skipped before the count is tested, so a repeat after 256 distinct ids is
    // harmless, while a 257th distinct id fails the whole catalog instead of cutting it short.
    if (!seen.insert(ascii_lowercase(entry.id)).second) continue;
    if (catalog.size() == kMaxCatalogEntries) return std::unexpected(ai_error::kTooLarge);
    catalog.push_back(std::move(entry));
  }
  return catalog;
}

Entries parse_gemini_model_list(std::string_view body) {
  auto document = RARARODAR_TRY(read_page(body));
  return parse_list(document, "models", gemini_catalog_entry);
}

Entries parse_openai_model_list(std::string_view body) {
  auto document = RARARODAR_TRY(read_page(body));
  return parse_list(document, "data", openai_catalog_entry);
}

Entries parse_ollama_tags(std::string_view body) {
  auto document = RARARODAR_TRY(read_page(body));
  return parse_list(document, "models", ollama_catalog_entry);
}

std::expected<ModelCatalogPage, NetworkErrorKind> parse_anthropic_model_page(std::string_view body) {
  auto document = RARARODAR_TRY(read_page(body));
  auto entries = RARARODAR_TRY(parse_list(document, "data", anthropic_catalog_entry));
  ModelCatalogPage page{.entries = std::move(entries)};
  // parse_list has already established that document is an object. The flag is required, because
  // without it the caller could not tell a last page from a broken one.
  auto has_more = document.find("has_more");
  if (has_more == document.end() || !has_more->is_boolean()) return kMalformed;
  page.has_more = has_more->get<bool>();
  // A further page needs a non-empty last_id to continue from. On the last page a missing, null or
  // empty last_id is accepted.
  if (const json* last_id = string_member(document, "last_id")) {
    if (last_id->get_ref<const std::string&>().empty() && page.has_more) return kMalformed;
    page.last_id = last_id->get<std::string>();
  } else if (page.has_more) {
    return kMalformed;
  }
  return page;
}

// The token comes from a provider's answer and goes into a URL, so encoding keeps characters such
// as "&" or "#" from changing the query. "a/b=" becomes "a%2Fb%3D".
std::expected<std::string, NetworkErrorKind> encode_page_token(std::string_view token) {
  if (token.empty() || token.size() > kMaxPageTokenBytes) return kMalformed;
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(token.size());
  for (char c : token) {
    // char may be signed; without the cast, a byte from 0x80 up would be negative and give a wrong
    // index into kHex.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return kMalformed;
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      // The high four bits come first: "/" is 0x2F, giving 2 and then 15, which is "%2F".
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 15]);
    }
  }
  return encoded;
}

// Applies the provider's own id rule, in addition to the general one in collect_catalog_entries. A
// single failing id rejects the catalog.
Entries check_catalog_model_ids(AiProviderKind kind, std::vector<ModelCatalogEntry> catalog) {
  if (!std::ranges::all_of(catalog, [kind](const ModelCatalogEntry& entry) { return is_valid_model_id(kind, entry.id); })) {
    return kMalformed;
  }
  return catalog;
}

// Ollama has no table of retired ids, so its answer is always false. The last return covers a
// value outside the four enumerators.
bool is_retired_model(AiProviderKind kind, std::string_view id) {
  switch (kind) {
    case AiProviderKind::Gemini: return is_listed(kRetiredGemini, id);
    case AiProviderKind::OpenAI: return is_listed(kRetiredOpenAi, id);
    case AiProviderKind::Anthropic: return is_listed(kRetiredAnthropic, id);
    case AiProviderKind::Ollama: return false;
  }
  return false;
}

// An available model gives back exactly its id. fetch_model_catalog compares the label with the id
// to detect this, so adding text to the first case would turn those models Undetermined there.
std::string gemini_availability_label(std::string_view id) {
  if (is_listed(kVertexAvailable, id)) return std::string(id);
  if (is_listed(kRetiredGemini, id)) return std::string(id) + std::string(kRetiredNote);
  return std::string(id) + "（利用可否未確認）";
}

ModelChoiceList model_deprecation_notes(AiProviderKind kind, bool vertex_ai,
                                        const std::optional<std::vector<ModelCatalogEntry>>& catalog,
                                        std::string_view current_id) {
  // Without a catalog, the choices hold just the current model, or nothing if current_id is empty,
  // and catalog_missing tells this apart from an empty listing.
  ModelChoiceList choices;
  std::vector<ModelCatalogEntry> entries;
  if (catalog) {
    entries = *catalog;
  } else {
    choices.catalog_missing = true;
  }
  auto is_current = [&](const ModelCatalogEntry& entry) {
    return !current_id.empty() && model_ids_equal(kind, entry.id, current_id);
  };

  // The current model's judgements are copied before the erase below, which may remove its entry
  // and invalidates the iterator. Its label can then still say why it would have been hidden.
  auto listed = std::ranges::find_if(entries, is_current);
  const bool current_listed = listed != entries.end();
  ModelCatalogEntry current{.id = std::string(current_id)};
  if (current_listed) {
    current.text_generation = listed->text_generation;
    current.image_input = listed->image_input;
    current.lifecycle = listed->lifecycle;
  }

  std::erase_if(entries, [](const ModelCatalogEntry& entry) {
    return entry.text_generation == TextGeneration::Unsupported || entry.lifecycle == ModelLifecycle::Retired;
  });
  // A surviving entry takes the caller's spelling of the id, so the saved value is found in the
  // list as written. If the entry was hidden or never listed, the saved copy goes at the end.
  if (auto kept = std::ranges::find_if(entries, is_current); kept != entries.end()) {
    kept->id = std::string(current_id);
  } else if (!current_id.empty()) {
    entries.push_back(std::move(current));
  }

  for (const ModelCatalogEntry& entry : entries) {
    const std::string& id = entry.id;
    const bool this_is_current = is_current(entry);
    std::string label;
    // The order of these tests is the priority of the warnings, and the first match gives the one
    // label. A saved OpenAI "dall-e-3" is both Retired and Unsupported, and gets the retired note.
    if (entry.lifecycle == ModelLifecycle::Retired ||
        (entry.lifecycle == ModelLifecycle::Undetermined && is_retired_model(kind, id))) {
      label = id + std::string(kRetiredNote);
    } else if (entry.text_generation == TextGeneration::Unsupported) {
      // Reached just for the current model, since other Unsupported entries were erased above.
      label = id + "（テキスト生成非対応・保存中）";
    } else if (this_is_current && !catalog) {
      label = id + "（一覧取得失敗・保存中）";
    } else if (vertex_ai) {
      // Comes before the unlisted test, so on Vertex AI a saved id outside the catalog is labelled
      // by the availability tables instead.
      label = gemini_availability_label(id);
    } else if (this_is_current && !current_listed) {
      label = id + "（一覧未掲載・保存中）";
    } else if (entry.lifecycle == ModelLifecycle::Deprecated) {
      // The parts add up: "gpt-5-pro-2025-10-06" is Deprecated with text support Undetermined, so
      // it gets "（終了予定・利用可否未確認）".
      label = id + "（" + (kind == AiProviderKind::Anthropic ? "終了予定・利用条件あり" : "終了予定") +
              (entry.text_generation == TextGeneration::Undetermined ? "・利用可否未確認" : "") + "）";
    } else if (entry.text_generation == TextGeneration::Undetermined ||
               (kind == AiProviderKind::Anthropic && entry.lifecycle == ModelLifecycle::Undetermined)) {
      label = id + "（利用可否未確認）";
    } else if (kind == AiProviderKind::Ollama && entry.image_input == ImageInputSupport::No) {
      label = id + "（画像入力非対応）";
    } else {
      label = id;
    }
    choices.ids.push_back(id);
    choices.labels.push_back(std::move(label));
  }
  return choices;
}

}  // namespace rararodar
