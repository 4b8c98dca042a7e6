#pragma once

#include <string>
#include <string_view>

namespace rararodar {

// Which provider panels the AI card shows for the chosen text and image providers (exact names). The
// OpenAI panel also stands while image generation follows the text provider ("None").
struct ProviderPanelPresence {
  bool gemini = false;
  bool openai = false;
  bool anthropic = false;
  bool ollama = false;
  bool operator==(const ProviderPanelPresence&) const = default;
};
ProviderPanelPresence provider_panel_presence(std::string_view text_provider, std::string_view image_provider);

// The parts of a panel's model area under "モデル ID". The Gemini panel keeps its catalog and the free
// field during a fetch (the spinner stands above them); the other panels show the spinner alone.
struct ModelAreaPresence {
  bool spinner = false;
  bool catalog = false;
  bool note = false;
  bool model_field = false;
  bool operator==(const ModelAreaPresence&) const = default;
};
ModelAreaPresence model_area_presence(bool gemini, bool loading, int catalog_rows);

// The texts of the Gemini panel that follow the back end; only "VertexAi" selects Vertex AI.
struct GeminiBackendTexts {
  std::string description;
  std::string key_help;
  std::string catalog_note;
};
GeminiBackendTexts gemini_backend_texts(std::string_view backend);
// The endpoint host each description names.
std::string_view gemini_backend_host(std::string_view backend);

// The sentence above the smart-action consent: what is sent and to which destination.
std::string smart_actions_disclosure(std::string_view text_provider, std::string_view gemini_backend,
                                     std::string_view ollama_endpoint);

// Columns of the custom AI command table of width `table_width`: the name column takes a third of what
// the 120 px fixed part leaves, never less than 120; the description takes the rest, never less than 0.
struct CustomAiColumns {
  double name = 0;
  double description = 0;
};
CustomAiColumns custom_ai_columns(double table_width);

// The name heading's sort: 1 ascending, 2 descending; a press goes 0 → 1 → 2 → 1 ...
int next_custom_ai_sort_state(int state);
std::string custom_ai_sort_heading(int state);

}  // namespace rararodar
