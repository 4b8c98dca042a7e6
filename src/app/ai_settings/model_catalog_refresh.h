#pragma once

// The model drop-downs of the AI section: a refresh fetches every provider's catalog on a worker, and
// only the newest refresh's results reach the page.

#include <vector>

#include "app/ai_settings/ai_settings_parts.h"
#include "ui/ai_settings_page.h"

namespace rararodar {

struct CatalogRequest;
struct CatalogResult;

inline constexpr std::string_view kCatalogFetchFailedText = "モデル一覧を取得できませんでした。保存中の ID を保持しています。";

// What one refresh asks for, from the stored settings: Gemini, OpenAI and Anthropic when their key is stored;
// Ollama only when it is the text or image provider and its base URL is not blank. Empty when the settings do
// not read, or when no AI is set up yet.
std::vector<CatalogRequest> catalog_requests_for(const AiSettingsParts& parts);

// Fetches what `catalog_requests_for` asks for; a list it does not fetch offers the saved id alone. With
// nothing to fetch the page shows that AI is not set up.
void refresh_model_catalogs(AiSettingsPage page, const AiSettingsParts& parts);

// The results of the newest refresh: each provider's choices with the current model selected.
void apply_model_catalogs(AiSettingsPage page, const std::vector<CatalogResult>& results);

}  // namespace rararodar
