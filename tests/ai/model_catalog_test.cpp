/*
 * Passes literal JSON bodies to the model list parsers of four providers and checks the entries,
 * or the error number, that come back. Entries built by hand then go through
 * check_catalog_model_ids and model_deprecation_notes, the latter turning a catalog and the saved
 * model into matching ids and labels for a choice list. The page token encoder is checked on its
 * own. The tests share no state, so they can run in any order.
 */
#include "ai/model_catalog.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/ai_error_kind.h"

namespace rararodar {
namespace {

using Kind = AiProviderKind;
using TG = TextGeneration;
using LC = ModelLifecycle;
using II = ImageInputSupport;

// Folds success and failure into one int: -1 for a value, otherwise the number of the error kind.
// The tests therefore also pin the enumerator values, and renumbering NetworkErrorKind breaks
// them.
template <typename T>
int kind_of(const std::expected<T, NetworkErrorKind>& result) {
  return result ? -1 : static_cast<int>(result.error());
}

std::vector<std::string> ids_of(const std::vector<ModelCatalogEntry>& entries) {
  std::vector<std::string> ids;
  for (const auto& entry : entries) ids.push_back(entry.id);
  return ids;
}

TEST(GeminiModelList, JudgesEachModel) {
  auto list = parse_gemini_model_list(R"({"models":[
      {"name":"models/gemini-2.5-flash","displayName":"Gemini 2.5 Flash","supportedGenerationMethods":["generateContent","countTokens"]},
      {"name":"models/gemini-2.5-flash-preview-tts","supportedGenerationMethods":["generateContent"]},
      {"name":"models/text-embedding-004","supportedGenerationMethods":["embedContent"]},
      {"name":"models/gemini-2.0-flash"},
      {"name":"models/odd","supportedGenerationMethods":["generateContent",1]}
    ],"nextPageToken":"Chlt"})");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 5u);
  // The "models/" prefix is cut from the name to form the id. Comparing the whole entry also
  // checks that image input and lifecycle stay undetermined.
  EXPECT_EQ((*list)[0], (ModelCatalogEntry{"gemini-2.5-flash", TG::Supported, II::Undetermined, LC::Undetermined}));
  // This model lists generateContent and is still unsupported, so the method list alone does not
  // decide.
  EXPECT_EQ((*list)[1].text_generation, TG::Unsupported);
  EXPECT_EQ((*list)[2].text_generation, TG::Unsupported);
  // A missing method list means undetermined, not unsupported. The lifecycle can still be retired,
  // since the name is all this entry offers.
  EXPECT_EQ((*list)[3].text_generation, TG::Undetermined);
  EXPECT_EQ((*list)[3].lifecycle, LC::Retired);
  // One element that is not a string makes the whole method list inconclusive, even with
  // generateContent in it.
  EXPECT_EQ((*list)[4].text_generation, TG::Undetermined);
}

TEST(ModelLists, RefuseBodiesOfAnotherShape) {
  // With "models/" removed nothing is left for an id, and in the next case the prefix is absent.
  // Either fault refuses the whole body; skipping the entry would have given an empty list and -1.
  EXPECT_EQ(kind_of(parse_gemini_model_list(R"({"models":[{"name":"models/"}]})")), 31);
  EXPECT_EQ(kind_of(parse_gemini_model_list(R"({"models":[{"name":"gemini-2.5-flash"}]})")), 31);
  EXPECT_EQ(kind_of(parse_gemini_model_list(R"({"models":{}})")), 31);
  EXPECT_EQ(kind_of(parse_gemini_model_list(R"([])")), 31);
  EXPECT_EQ(kind_of(parse_openai_model_list(R"({"data":[{"id":7}]})")), 31);
  EXPECT_EQ(kind_of(parse_openai_model_list(R"({"data":[{"id":"a..b"}]})")), 31);
  EXPECT_EQ(kind_of(parse_openai_model_list(R"({"data":[{"id":"/a"}]})")), 31);
  EXPECT_EQ(kind_of(parse_openai_model_list("not json")), 31);
  // The Ollama parser needs "name"; an entry with only "model" is refused.
  EXPECT_EQ(kind_of(parse_ollama_tags(R"({"models":[{"model":"llama3"}]})")), 31);
  // An empty list is a valid answer.
  EXPECT_EQ(kind_of(parse_openai_model_list(R"({"data":[]})")), -1);
}

TEST(OpenAiModelList, KnownChatModelsAndDatedSnapshots) {
  auto list = parse_openai_model_list(R"({"object":"list","data":[
      {"id":"gpt-4o-2024-08-06","object":"model","created":1722814719,"owned_by":"system"},
      {"id":"gpt-4o-2024-8-06"},
      {"id":"whisper-1"},
      {"id":"dall-e-3"},
      {"id":"gpt-5-2025-08-07"},
      {"id":"GPT-4O"},
      {"id":"gpt-4o"}
    ]})");
  ASSERT_TRUE(list.has_value());
  // Seven entries go in and six come out: "gpt-4o" repeats "GPT-4O" when case is ignored, and the
  // spelling seen first is kept.
  EXPECT_EQ(ids_of(*list), (std::vector<std::string>{"gpt-4o-2024-08-06", "gpt-4o-2024-8-06", "whisper-1", "dall-e-3",
                                                      "gpt-5-2025-08-07", "GPT-4O"}));
  EXPECT_EQ((*list)[0].text_generation, TG::Supported);
  // The one-digit month in 2024-8-06 does not make a snapshot date, so the id is not matched to
  // gpt-4o and stays undetermined.
  EXPECT_EQ((*list)[1].text_generation, TG::Undetermined);
  EXPECT_EQ((*list)[2].text_generation, TG::Unsupported);
  EXPECT_EQ((*list)[3].lifecycle, LC::Retired);
  // Support and lifecycle are judged separately: this snapshot still generates text although it is
  // deprecated.
  EXPECT_EQ((*list)[4].text_generation, TG::Supported);
  EXPECT_EQ((*list)[4].lifecycle, LC::Deprecated);
}

TEST(AnthropicModelPage, LifecycleAndPaging) {
  auto page = parse_anthropic_model_page(R"({"data":[
      {"type":"model","id":"claude-sonnet-5-5","display_name":"Claude Sonnet","created_at":"2025-02-19T00:00:00Z"},
      {"id":"claude-3-5-sonnet-20241022"},
      {"id":"claude-x","lifecycle":"deprecated"},
      {"id":"other","lifecycle":"active"}
    ],"has_more":true,"first_id":"claude-sonnet-5-5","last_id":"other"})");
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->has_more);
  EXPECT_EQ(page->last_id, "other");
  EXPECT_EQ(page->entries[0].lifecycle, LC::Undetermined);
  EXPECT_EQ(page->entries[0].text_generation, TG::Supported);
  // No lifecycle field is given here, so Retired follows from the id alone. The next two entries
  // take theirs from the field.
  EXPECT_EQ(page->entries[1].lifecycle, LC::Retired);
  EXPECT_EQ(page->entries[2].lifecycle, LC::Deprecated);
  EXPECT_EQ(page->entries[3].lifecycle, LC::Active);
  EXPECT_EQ(page->entries[3].text_generation, TG::Undetermined);

  auto last = parse_anthropic_model_page(R"({"data":[],"has_more":false,"last_id":null})");
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(last->last_id.has_value());
  // An empty last_id is harmless on the last page. When has_more is true it is refused, as is a
  // missing one, because there would be nothing to ask the next page with.
  EXPECT_EQ(kind_of(parse_anthropic_model_page(R"({"data":[],"has_more":false,"last_id":""})")), -1);
  EXPECT_EQ(kind_of(parse_anthropic_model_page(R"({"data":[],"has_more":true,"last_id":""})")), 31);
  EXPECT_EQ(kind_of(parse_anthropic_model_page(R"({"data":[],"has_more":true})")), 31);
  // has_more must be a real boolean, and leaving it out is an error, not a silent false.
  EXPECT_EQ(kind_of(parse_anthropic_model_page(R"({"data":[],"has_more":"true","last_id":"x"})")), 31);
  EXPECT_EQ(kind_of(parse_anthropic_model_page(R"({"data":[]})")), 31);
}

TEST(CollectCatalogEntries, DropsRepeatsAndCapsTheList) {
  std::string body = R"({"models":[)";
  // Writes m0 to m255, each followed by a comma, so the final M0 closes the array correctly. M0
  // repeats m0 and is dropped, which leaves exactly 256 entries.
  for (int i = 0; i < 256; ++i) body += R"({"name":"m)" + std::to_string(i) + R"("},)";
  body += R"({"name":"M0"}]})";
  auto full = parse_ollama_tags(body);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->size(), 256u);
  EXPECT_EQ(full->front(), (ModelCatalogEntry{"m0", TG::Undetermined, II::Undetermined, LC::Active}));

  // size() - 2 is the position just before the closing "]}". m256 is the 257th distinct name, and
  // the list then fails with an error instead of being cut short.
  body.insert(body.size() - 2, R"(,{"name":"m256"})");
  EXPECT_EQ(kind_of(parse_ollama_tags(body)), 8);
}

TEST(EncodePageToken, KeepsUnreservedBytesAndEncodesTheRest) {
  EXPECT_EQ(encode_page_token("abc-._~XYZ09"), "abc-._~XYZ09");
  // Encoding works byte by byte with capital hex digits, so the two bytes of é become %C3%A9.
  // Control bytes, as in the next two cases, are refused and not encoded.
  EXPECT_EQ(encode_page_token("a b/c+=\xC3\xA9"), "a%20b%2Fc%2B%3D%C3%A9");
  EXPECT_EQ(kind_of(encode_page_token("a\tb")), 31);
  EXPECT_EQ(kind_of(encode_page_token("a\x7f")), 31);
  EXPECT_EQ(kind_of(encode_page_token("")), 31);
  // The longest accepted token here is 2048 bytes. The letter a needs no encoding, so the output
  // has the same length.
  EXPECT_EQ(encode_page_token(std::string(2048, 'a'))->size(), 2048u);
  EXPECT_EQ(kind_of(encode_page_token(std::string(2049, 'a'))), 31);
}

TEST(CheckCatalogModelIds, AppliesTheProvidersStrictRule) {
  std::vector<ModelCatalogEntry> catalog = {{"library/llama3:8b"}, {"qwen2.5"}};
  EXPECT_EQ(kind_of(check_catalog_model_ids(Kind::Ollama, catalog)), -1);
  // The slash in the first id is fine for Ollama but not for OpenAI, and one bad id fails the
  // whole catalog.
  EXPECT_EQ(kind_of(check_catalog_model_ids(Kind::OpenAI, catalog)), 31);
  EXPECT_EQ(kind_of(check_catalog_model_ids(Kind::Gemini, {{"gemini:2"}})), 31);
}

TEST(ModelDeprecationNotes, LabelsAndKeepsTheCurrentModel) {
  // An empty optional catalog means the list could not be fetched, and an empty current string
  // means no model is saved. ids and labels run in parallel, so a label belongs to the id at the
  // same index.
  struct Case {
    const char* name;
    Kind kind;
    bool vertex;
    std::optional<std::vector<ModelCatalogEntry>> catalog;
    std::string current;
    std::vector<std::string> ids;
    std::vector<std::string> labels;
  };
  const ModelCatalogEntry tts{"gemini-2.5-flash-preview-tts", TG::Unsupported, II::Undetermined, LC::Undetermined};
  const ModelCatalogEntry flash{"gemini-2.5-flash", TG::Supported, II::Undetermined, LC::Undetermined};
  // A model without text generation is hidden unless it is the saved one, which is kept and
  // marked. A saved model absent from the list is added at the end. The same undetermined
  // lifecycle earns an availability note for claude-y but none for gpt-4o or gemini-2.5-flash, so
  // the provider matters as well as the entry.
  const Case cases[] = {
      {"unusable model hidden", Kind::Gemini, false, std::vector{flash, tts}, "gemini-2.5-flash",
       {"gemini-2.5-flash"}, {"gemini-2.5-flash"}},
      {"unusable current model kept", Kind::Gemini, false, std::vector{flash, tts}, "gemini-2.5-flash-preview-tts",
       {"gemini-2.5-flash", "gemini-2.5-flash-preview-tts"},
       {"gemini-2.5-flash", "gemini-2.5-flash-preview-tts（テキスト生成非対応・保存中）"}},
      {"retired current model kept", Kind::Anthropic, false,
       std::vector<ModelCatalogEntry>{{"claude-3-5-sonnet-20241022", TG::Supported, II::Undetermined, LC::Retired}},
       "claude-3-5-sonnet-20241022", {"claude-3-5-sonnet-20241022"}, {"claude-3-5-sonnet-20241022（廃止済み・保存中）"}},
      {"ollama latest tag takes the saved spelling", Kind::Ollama, false,
       std::vector<ModelCatalogEntry>{{"llama3", TG::Supported, II::No, LC::Active},
                                      {"llava", TG::Supported, II::Yes, LC::Active}},
       "llama3:latest", {"llama3:latest", "llava"}, {"llama3:latest（画像入力非対応）", "llava"}},
      {"current model not listed", Kind::OpenAI, false,
       std::vector<ModelCatalogEntry>{{"gpt-4o", TG::Supported, II::Undetermined, LC::Undetermined}},
       "my-model", {"gpt-4o", "my-model"}, {"gpt-4o", "my-model（一覧未掲載・保存中）"}},
      {"vertex labels", Kind::Gemini, true, std::vector{flash}, "my-model", {"gemini-2.5-flash", "my-model"},
       {"gemini-2.5-flash", "my-model（利用可否未確認）"}},
      {"no catalog", Kind::OpenAI, false, std::nullopt, "gpt-4o", {"gpt-4o"}, {"gpt-4o（一覧取得失敗・保存中）"}},
      {"deprecated anthropic, support unknown", Kind::Anthropic, false,
       std::vector<ModelCatalogEntry>{{"claude-x", TG::Undetermined, II::Undetermined, LC::Deprecated},
                                      {"claude-y", TG::Supported, II::Undetermined, LC::Undetermined},
                                      {"claude-z", TG::Supported, II::Undetermined, LC::Active}},
       "", {"claude-x", "claude-y", "claude-z"},
       {"claude-x（終了予定・利用条件あり・利用可否未確認）", "claude-y（利用可否未確認）", "claude-z"}},
      {"deprecated openai chat model", Kind::OpenAI, false,
       std::vector<ModelCatalogEntry>{{"gpt-5-2025-08-07", TG::Supported, II::Undetermined, LC::Deprecated},
                                      {"gpt-4o-2024-8-06", TG::Undetermined, II::Undetermined, LC::Undetermined}},
       "", {"gpt-5-2025-08-07", "gpt-4o-2024-8-06"}, {"gpt-5-2025-08-07（終了予定）", "gpt-4o-2024-8-06（利用可否未確認）"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For Ollama, catalog entry llama3 matches the saved llama3:latest, and the choice takes the
    // saved spelling so that it can still be selected.
    ModelChoiceList choices = model_deprecation_notes(c.kind, c.vertex, c.catalog, c.current);
    EXPECT_EQ(choices.ids, c.ids);
    EXPECT_EQ(choices.labels, c.labels);
    EXPECT_EQ(choices.catalog_missing, !c.catalog.has_value());
  }
}

TEST(GeminiAvailabilityLabel, KnownRetiredAndUnknownModels) {
  // Judges by the id alone, with no catalog: a known id comes back unchanged, the others with a
  // note appended.
  EXPECT_EQ(gemini_availability_label("gemini-2.5-pro"), "gemini-2.5-pro");
  EXPECT_EQ(gemini_availability_label("gemini-2.0-flash"), "gemini-2.0-flash（廃止済み・保存中）");
  EXPECT_EQ(gemini_availability_label("gemini-9"), "gemini-9（利用可否未確認）");
}

}  // namespace
}  // namespace rararodar
