// The AI card's pure rules: which panels and model-area parts stand, the Gemini back-end texts, the
// consent disclosure sentence and the custom AI table's columns and sort heading.
#include <gtest/gtest.h>

#include <string>

#include "ai/provider_endpoint.h"
#include "ui/custom_ai_sort.h"
#include "ui/settings_ai_rules.h"

namespace rararodar {
namespace {

TEST(ProviderPanelPresence, TextOrImageProviderAndOpenAiForTheSameAsText) {
  const struct {
    const char* text;
    const char* image;
    ProviderPanelPresence expected;  // gemini, openai, anthropic, ollama
  } cases[] = {
      {"Gemini", "None", {true, true, false, false}},
      {"Anthropic", "None", {false, true, true, false}},
      {"OpenAI", "OpenAI", {false, true, false, false}},
      {"Ollama", "Gemini", {true, false, false, true}},
      {"Gemini", "Anthropic", {true, false, true, false}},
      {"gemini", "none", {false, false, false, false}},  // exact names only
      {"", "", {false, false, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(provider_panel_presence(c.text, c.image), c.expected) << c.text << " / " << c.image;
  }
}

TEST(ModelAreaPresence, LoadingAndCatalogRowsForBothPanelShapes) {
  const struct {
    bool gemini;
    bool loading;
    int rows;
    ModelAreaPresence expected;  // spinner, catalog, note, model field
  } cases[] = {
      // OpenAI, Anthropic and Ollama: the spinner stands alone during a fetch.
      {false, true, 0, {true, false, false, false}},
      {false, true, 3, {true, false, false, false}},
      {false, false, 0, {false, false, false, true}},
      {false, false, 3, {false, true, false, true}},
      // Gemini keeps the field, and an earlier catalog with its note, under the spinner.
      {true, true, 0, {true, false, false, true}},
      {true, true, 3, {true, true, true, true}},
      {true, false, 0, {false, false, false, true}},
      {true, false, 1, {false, true, true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(model_area_presence(c.gemini, c.loading, c.rows), c.expected)
        << c.gemini << " " << c.loading << " " << c.rows;
  }
}

TEST(GeminiBackendTexts, OnlyVertexAiSelectsTheVertexTextsAndNamesTheServicesHost) {
  const GeminiBackendTexts vertex = gemini_backend_texts("VertexAi");
  EXPECT_EQ(vertex.description, "Vertex AI API key を使って " + std::string(kVertexAiHost) +
                                    " に接続します。AI Studio のキーは利用できません。");
  EXPECT_EQ(vertex.key_help, "Vertex AI の API キー取得手順を開く");
  EXPECT_EQ(vertex.catalog_note.size(), 288u);
  EXPECT_EQ(gemini_backend_host("VertexAi"), kVertexAiHost);
  for (const char* other : {"DeveloperApi", "", "vertexai", "VertexAi "}) {
    const GeminiBackendTexts developer = gemini_backend_texts(other);
    EXPECT_EQ(developer.description, "Google AI Studio の Gemini Developer API キーを使って " +
                                         std::string(kGeminiDeveloperApiHost) + " に接続します。")
        << other;
    EXPECT_EQ(developer.key_help, "Google AI Studio でキーを取得") << other;
    EXPECT_EQ(developer.catalog_note, "候補にないモデルを使う場合は、下の入力欄にモデル ID を直接入力できます。") << other;
    EXPECT_EQ(gemini_backend_host(other), kGeminiDeveloperApiHost) << other;
  }
}

TEST(SmartActionsDisclosure, DestinationByProviderBackendAndEndpoint) {
  const std::string prefix = "AIスマートアクションを有効にすると、クリップボードのテキスト本文を ";
  const std::string suffix =
      " へ送信し、おすすめの変換を選定します。ローカルルールによるおすすめは、この設定を有効にしなくても動作します。";
  ASSERT_EQ(prefix.size(), 99u);
  ASSERT_EQ(suffix.size(), 163u);
  const struct {
    const char* provider;
    const char* backend;
    const char* endpoint;
    const char* destination;
  } cases[] = {
      {"Gemini", "DeveloperApi", "http://x", "Google Gemini API"},
      {"Gemini", "VertexAi", "http://x", "Google Vertex AI Gemini"},
      {"Gemini", "vertexai", "", "Google Gemini API"},
      {"OpenAI", "VertexAi", "http://x", "OpenAI API"},
      {"Anthropic", "", "", "Anthropic API"},
      {"Ollama", "VertexAi", "http://127.0.0.1:11434", "設定されたOllama endpoint (http://127.0.0.1:11434)"},
      {"Ollama", "", "", "設定されたOllama endpoint ()"},
      {"gemini", "VertexAi", " a b ", "設定されたOllama endpoint ( a b )"},  // unknown names fall to the endpoint
      {"", "", "", "設定されたOllama endpoint ()"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(smart_actions_disclosure(c.provider, c.backend, c.endpoint), prefix + c.destination + suffix)
        << c.provider << " " << c.backend;
  }
}

TEST(CustomAiTable, ColumnsAndTheSortCycle) {
  const struct {
    double width;
    double name;
    double description;
  } columns[] = {{768, 216, 432}, {600, 160, 320}, {480, 120, 240}, {400, 120, 160}, {240, 120, 0}, {100, 120, 0}};
  for (const auto& c : columns) {
    EXPECT_DOUBLE_EQ(custom_ai_columns(c.width).name, c.name) << c.width;
    EXPECT_DOUBLE_EQ(custom_ai_columns(c.width).description, c.description) << c.width;
  }
  // 0 is left on the first press and never entered again.
  int state = 0;
  std::string headings;
  for (int press = 0; press < 4; ++press) {
    state = next_custom_ai_sort_state(state);
    headings += custom_ai_sort_heading(state) + "|";
  }
  EXPECT_EQ(headings, "名前 ↑|名前 ↓|名前 ↑|名前 ↓|");
  EXPECT_EQ(custom_ai_sort_heading(0), "名前");
  EXPECT_EQ(custom_ai_sort_heading(7), "名前");
  EXPECT_EQ(next_custom_ai_sort_state(7), 1);
}

CustomAiCommandRow command(const char* id, const char* name) {
  CustomAiCommandRow row;
  row.id = id;
  row.name = name;
  return row;
}

std::string ids(const std::vector<CustomAiCommandRow>& rows) {
  std::string out;
  for (const auto& row : rows) out += row.id + " ";
  return out;
}

TEST(CustomAiSort, LowerCasedNameThenIdAndDescendingIsTheExactReverse) {
  const struct {
    const char* label;
    std::vector<CustomAiCommandRow> rows;
    const char* ascending;
    const char* descending;
  } cases[] = {
      // Letter case does not count: equal names go by id, reversed with the rest when descending.
      {"case tie", {command("c2", "ABC"), command("c1", "abc"), command("c3", "Abd")}, "c1 c2 c3 ", "c3 c2 c1 "},
      // Full Unicode lower-casing, not ASCII only.
      {"unicode case", {command("b", "Äb"), command("a", "äa"), command("c", "ÄA")}, "a c b ", "b c a "},
      // An empty name comes first; a prefix comes before its longer names.
      {"empty and prefix", {command("x", "ab"), command("y", ""), command("z", "a")}, "y z x ", "x z y "},
      // Japanese names go by the UTF-8 bytes of their characters, not by reading.
      {"bytes", {command("k", "漢字"), command("h", "ひらがな"), command("t", "カタカナ"), command("l", "Zeta")},
       "l h t k ", "k t h l "},
      {"one row", {command("only", "x")}, "only ", "only "},
  };
  for (const auto& c : cases) {
    auto up = c.rows;
    sort_custom_ai_rows(up, false);
    EXPECT_EQ(ids(up), c.ascending) << c.label;
    auto down = c.rows;
    sort_custom_ai_rows(down, true);
    EXPECT_EQ(ids(down), c.descending) << c.label;
  }
}

}  // namespace
}  // namespace rararodar
