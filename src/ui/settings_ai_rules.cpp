#include "ui/settings_ai_rules.h"

#include <algorithm>

namespace rararodar {

// The hosts the AI services connect to for each Gemini back end (a test keeps them equal).
constexpr std::string_view kVertexAiHost = "aiplatform.googleapis.com";
constexpr std::string_view kGeminiDeveloperApiHost = "generativelanguage.googleapis.com";

ProviderPanelPresence provider_panel_presence(std::string_view text_provider, std::string_view image_provider) {
  auto chosen = [&](std::string_view name) { return text_provider == name || image_provider == name; };
  return {chosen("Gemini"), chosen("OpenAI") || image_provider == "None", chosen("Anthropic"), chosen("Ollama")};
}

ModelAreaPresence model_area_presence(bool gemini, bool loading, int catalog_rows) {
  const bool has_catalog = catalog_rows > 0;
  if (gemini) return {loading, has_catalog, has_catalog, true};
  return {loading, !loading && has_catalog, false, !loading};
}

std::string_view gemini_backend_host(std::string_view backend) {
  return backend == "VertexAi" ? kVertexAiHost : kGeminiDeveloperApiHost;
}

GeminiBackendTexts gemini_backend_texts(std::string_view backend) {
  if (backend == "VertexAi") {
    return {"Vertex AI API key を使って " + std::string(kVertexAiHost) +
                " に接続します。AI Studio のキーは利用できません。",
            "Vertex AI の API キー取得手順を開く",
            "公式資料に基づく固定候補です。お使いの API キーでの利用を保証するものではありません。"
            "「利用可否未確認」は現在の対応を確認できていないモデルです。"
            "候補にないモデルは下の欄に ID を直接入力できます。"};
  }
  return {"Google AI Studio の Gemini Developer API キーを使って " + std::string(kGeminiDeveloperApiHost) +
              " に接続します。",
          "Google AI Studio でキーを取得",
          "候補にないモデルを使う場合は、下の入力欄にモデル ID を直接入力できます。"};
}

std::string smart_actions_disclosure(std::string_view text_provider, std::string_view gemini_backend,
                                     std::string_view ollama_endpoint) {
  std::string destination;
  if (text_provider == "Gemini") {
    destination = gemini_backend == "VertexAi" ? "Google Vertex AI Gemini" : "Google Gemini API";
  } else if (text_provider == "OpenAI") {
    destination = "OpenAI API";
  } else if (text_provider == "Anthropic") {
    destination = "Anthropic API";
  } else {
    destination = "設定されたOllama endpoint (" + std::string(ollama_endpoint) + ")";
  }
  return "AIスマートアクションを有効にすると、クリップボードのテキスト本文を " + destination +
         " へ送信し、おすすめの変換を選定します。ローカルルールによるおすすめは、この設定を有効にしなくても動作します。";
}

CustomAiColumns custom_ai_columns(double table_width) {
  const double name = std::max((table_width - 120) / 3, 120.0);
  return {name, std::max(table_width - name - 120, 0.0)};
}

int next_custom_ai_sort_state(int state) { return state == 1 ? 2 : 1; }

std::string custom_ai_sort_heading(int state) {
  if (state == 1) return "名前 ↑";
  if (state == 2) return "名前 ↓";
  return "名前";
}

}  // namespace rararodar
