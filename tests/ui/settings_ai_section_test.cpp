// The AI card of the settings page driven offscreen through the main window: the provider panels and
// their model areas, the catalog choice, the key fields, the Gemini back end, the consent and switch,
// and the custom AI command table with its sort, edit, add and delete.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "offscreen_window.h"
#include "settings_page_fixture.h"
#include "ui/custom_ai_sort.h"

namespace rararodar {
namespace {

using test::settle;

using test::settle_layout;

// Wraps the shared test page with the calls the AI card tests repeat. It is built 876 wide, the
// figure behind the 768 panel width checked below. The constructor's callback holds this object's
// address, so an AiPage has to stay where it was created; the tests keep it as a local variable.
struct AiPage : test::Page {
  explicit AiPage(SystemColorScheme scheme = SystemColorScheme::light) : Page(876, scheme) {
    main.facade().on_settings_changed([this](const std::string& section) {
      changes.push_back(section);
      // Read inside the callback, not afterwards, so a test can tell whether the name was stored
      // before the report went out. Had the report come first, the old name, such as "Gemini",
      // would be caught here instead of "None".
      image_provider_at_change = ai().get_ai_image_provider_name();
    });
  }
  MainWindow& w() { return main.facade(); }
  // Returned by value, yet what is set through one returned object is read back through the next,
  // so it acts as a handle on state kept elsewhere. Tests may call setters on the temporary.
  AiSettingsPage ai() { return main.facade().ai_settings_page(); }
  using Page::item;
  // Passes the characters on to the base's lookup. The using declaration above is needed: this
  // overload would otherwise hide the base's, and c_str() would turn back into a std::string and
  // call this function without end.
  QQuickItem* item(const std::string& name) { return item(name.c_str()); }
  // Presence means that the lookup finds the element, so a null result is a normal answer here.
  // Settle the layout after changing a property before asking, or the answer may describe the
  // former state.
  bool exists(const std::string& name) { return item(name) != nullptr; }
  // A user's pick in a drop-down: focus it and step with the arrow keys.
  void step(const std::string& name, Qt::Key key, int times = 1) {
    // A fatal assertion leaves only this helper, not the test that called it. The test is marked
    // failed, but its body goes on with the statement after step().
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name;
    scroll_into_view(target);
    target->forceActiveFocus();
    // Each key press is a choice of its own: three presses of Down from the first provider report
    // OpenAI, Anthropic and Ollama in turn. The page settles once, after the last press.
    for (int i = 0; i < times; ++i) QTest::keyClick(&main.window(), key);
    settle();
  }
  // Types into whatever the field already holds; nothing is cleared first. Since each character
  // counts as an edit, "sk-9" leaves four entries in changes.
  void type_into(const std::string& name, const QString& text) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name;
    scroll_into_view(target);
    target->forceActiveFocus();
    test::type_text(main.window(), text);
    settle();
  }
  // Hands one provider its ids and labels through two separate setters, ids first, then lays the
  // page out. The two lists need not be equally long: one test passes two ids with three labels to
  // reach a label without an id. A provider name other than the four sets nothing.
  void catalog(const std::string& provider, std::vector<std::string> ids, std::vector<std::string> labels) {
    AiSettingsPage p = ai();
    // The comma joins both setters into one statement, so the if governs the pair. Splitting it at
    // the comma without adding braces would set the labels for every provider.
    if (provider == "gemini")
      p.set_gemini_model_catalog(std::move(ids)), p.set_gemini_model_catalog_labels(std::move(labels));
    if (provider == "openai")
      p.set_openai_model_catalog(std::move(ids)), p.set_openai_model_catalog_labels(std::move(labels));
    if (provider == "anthropic")
      p.set_anthropic_model_catalog(std::move(ids)), p.set_anthropic_model_catalog_labels(std::move(labels));
    if (provider == "ollama")
      p.set_ollama_model_catalog(std::move(ids)), p.set_ollama_model_catalog_labels(std::move(labels));
    settle_layout();
  }
  void loading(const std::string& provider, bool on) {
    // Builds the property name from the provider, as in "ollama" giving
    // "ollama_model_catalog_loading". The temporary string lives until the call returns, so its
    // c_str() stays valid for the call. Element names use hyphens, these properties underscores.
    main.set_root_property((provider + "_model_catalog_loading").c_str(), on);
    settle_layout();
  }
  // Puts Anthropic on text and Gemini on images, which brings up the panels of those two. Tests
  // that need another pair change a provider after this call.
  void show_all_panels() {
    ai().set_ai_text_provider_name("Anthropic");
    ai().set_ai_image_provider_name("Gemini");
    settle_layout();
  }

  // One entry for each reported settings change, in order, holding the section's name. Values
  // written through the setters add no entry, so an empty list shows that nothing counted as a
  // user's edit.
  std::vector<std::string> changes;
  std::string image_provider_at_change;
};

// Builds a row whose texts are derived from its id, so a mismatch shows which row a value came
// from: "c1" gives the description "説明 c1", which the table shows with the status as "説明 c1 · 有効".
// With editable false the row shows a note in place of its buttons.
CustomAiCommandRow command(std::string id, std::string name, bool editable = true) {
  CustomAiCommandRow row;
  row.id = std::move(id);
  row.name = std::move(name);
  // Reads row.id and not id, because the parameter was moved from two lines earlier and its
  // content can no longer be relied on.
  row.description = "説明 " + row.id;
  row.status = "有効";
  row.prompt = "Prompt of " + row.id;
  row.icon = "Code";
  row.input_type = "Text";
  row.output_type = "Html";
  // Icon, output type and this flag differ from what a new command starts with (Bot, Text,
  // enabled). The editor test can therefore tell values copied from the row from defaults left
  // standing.
  row.enabled = false;
  row.editable = editable;
  return row;
}

// Lists the ids in model order, each followed by a blank, so expected strings end in a blank too,
// as in "c1 c3 c0 c2 ". It reads the model; where rows stand on screen has to be checked through
// their positions.
std::string row_ids(MainWindow& w) {
  std::string out;
  for (const auto& row : w.custom_ai_page().get_custom_ai_command_rows()) out += row.id + " ";
  return out;
}

TEST(SettingsAiSection, ProviderPanelsFollowTheTextAndImageProviders) {
  AiPage page;
  const struct {
    const char* text;
    const char* image;
    bool gemini, openai, anthropic, ollama;
  } cases[] = {
      {"Gemini", "None", true, true, false, false},
      {"Ollama", "Gemini", true, false, false, true},
      {"OpenAI", "OpenAI", false, true, false, false},
      {"Anthropic", "Ollama", false, false, true, true},
  };
  // One page serves the whole list, so a case also checks that panels of the case before it go
  // away: from Gemini / None to Ollama / Gemini, the OpenAI panel must vanish and the Ollama panel
  // appear.
  for (const auto& c : cases) {
    page.ai().set_ai_text_provider_name(c.text);
    page.ai().set_ai_image_provider_name(c.image);
    settle_layout();
    SCOPED_TRACE(std::string(c.text) + " / " + c.image);
    EXPECT_EQ(page.exists("settings_gemini_panel"), c.gemini);
    EXPECT_EQ(page.exists("settings_openai_panel"), c.openai);
    EXPECT_EQ(page.exists("settings_anthropic_panel"), c.anthropic);
    EXPECT_EQ(page.exists("settings_ollama_panel"), c.ollama);
  }
  // Present panels stack in the fixed order, Gemini first, and push the divider down.
  page.ai().set_ai_text_provider_name("Anthropic");
  // Gemini serves images here and Anthropic text, so finding Gemini on top shows that the order
  // does not depend on which provider has which role.
  page.ai().set_ai_image_provider_name("Gemini");
  settle_layout();
  QQuickItem* gemini = page.item("settings_gemini_panel");
  QQuickItem* anthropic = page.item("settings_anthropic_panel");
  ASSERT_NE(gemini, nullptr);
  ASSERT_NE(anthropic, nullptr);
  const double gemini_top = gemini->mapToScene({0, 0}).y();
  // The mapped point lies 44 below the top of the image drop-down: its 32 of height plus a gap of
  // 12. The first panel must start exactly there, and the next one 12 below the end of the first.
  EXPECT_DOUBLE_EQ(gemini_top, page.item("settings-ai-image-provider")->mapToScene({0, 32 + 12}).y());
  EXPECT_DOUBLE_EQ(anthropic->mapToScene({0, 0}).y(), gemini_top + gemini->height() + 12);
  EXPECT_DOUBLE_EQ(gemini->width(), 768);  // min(876, 800) - 32
  EXPECT_LT(anthropic->mapToScene({0, anthropic->height()}).y(),
            page.item("settings_ai_disclosure_box")->mapToScene({0, 0}).y());
}

TEST(SettingsAiSection, DisclosureFollowsTheTextProviderAndOnlyTheInputsItReads) {
  AiPage page;
  // Looks the element up on each call, so the text compared is the one standing after the latest
  // settle and no pointer is kept between changes.
  auto disclosure = [&] { return page.item("settings-ai-disclosure")->property("text").toString(); };
  page.ai().set_ai_text_provider_name("Gemini");
  page.ai().set_gemini_backend("VertexAi");
  settle();
  EXPECT_TRUE(disclosure().contains(QStringLiteral(" Google Vertex AI Gemini へ送信し")));
  const QString gemini_text = disclosure();
  // The Gemini sentence does not use the endpoint, so it must stay the same. The value is stored
  // all the same: once Ollama becomes the text provider, the sentence names this endpoint without
  // its being set again.
  page.ai().set_ollama_endpoint("http://127.0.0.1:9");
  settle();
  EXPECT_EQ(disclosure(), gemini_text);
  page.ai().set_ai_text_provider_name("Ollama");
  settle();
  EXPECT_TRUE(disclosure().contains(QStringLiteral(" 設定されたOllama endpoint (http://127.0.0.1:9) へ送信し")));
  // The label read out is the text shown.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(page.item("settings-ai-disclosure"));
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->text(QAccessible::Name), disclosure());
}

TEST(SettingsAiSection, AccessibilityTableAndTheCatalogStateLine) {
  AiPage page;
  // With no state text the line is absent, not merely blank. The end of the test empties the text
  // again and expects the element to go, which covers both directions.
  EXPECT_FALSE(page.exists("settings-ai-catalog-state"));
  page.ai().set_ai_catalog_state_text("モデル一覧を取得できませんでした。保存中の ID を保持しています。");
  page.ai().set_ai_text_provider_name("Gemini");
  page.ai().set_ai_image_provider_name("Ollama");
  page.w().custom_ai_page().set_custom_ai_command_rows({command("c1", "One")});
  // These two calls bring elements of the table below into being: a catalog row gives Gemini its
  // model drop-down, and a running fetch gives Ollama its spinner. The Ollama model field is
  // missing from the table because a fetch takes that field away.
  page.catalog("gemini", {"g"}, {"G"});
  page.loading("ollama", true);
  const struct {
    const char* id;
    QAccessible::Role role;
    const char* label;  // nullptr: not checked
  } rows[] = {
      {"settings-ai-catalog-state", QAccessible::StaticText, "モデル一覧を取得できませんでした。保存中の ID を保持しています。"},
      {"settings-ai-setup-open", QAccessible::Button, "かんたんセットアップ"},
      {"settings-ai-provider", QAccessible::ComboBox, nullptr},
      {"settings-ai-image-provider", QAccessible::ComboBox, nullptr},
      {"settings-ai-backend", QAccessible::ComboBox, nullptr},
      {"settings-gemini-key-help", QAccessible::Button, "Google AI Studio でキーを取得"},
      {"settings-gemini-key", QAccessible::EditableText, "APIキーを入力または変更"},
      {"settings-gemini-model-catalog", QAccessible::ComboBox, nullptr},
      {"settings-gemini-model", QAccessible::EditableText, "例: gemini-2.5-flash"},
      {"settings-ollama-endpoint", QAccessible::EditableText, nullptr},
      {"settings-ollama-catalog-spinner", QAccessible::ProgressBar, nullptr},
      {"settings-ai-smart-actions-consent", QAccessible::CheckBox, "上記の送信先と送信内容を確認し、AI分析への送信に同意します"},
      {"settings-ai-smart-actions-enabled", QAccessible::CheckBox, "AIスマートアクションを有効にする"},
      {"custom-ai-migration-help", QAccessible::StaticText, nullptr},
      {"custom-ai-table-header", QAccessible::Grouping, nullptr},
      {"custom-ai-sort-name", QAccessible::Button, "名前"},
      {"custom-ai-header-description", QAccessible::StaticText, "説明"},
      {"custom-ai-header-actions", QAccessible::StaticText, "操作"},
      {"custom-ai-name-c1", QAccessible::StaticText, "One"},
      {"custom-ai-description-c1", QAccessible::StaticText, "説明 c1 · 有効"},
      {"custom-ai-edit-c1", QAccessible::Button, "Oneを編集"},
      {"custom-ai-delete-c1", QAccessible::Button, "Oneを削除"},
  };
  for (const auto& row : rows) {
    QQuickItem* element = page.item(row.id);
    ASSERT_NE(element, nullptr) << row.id;
    // Qt keeps the interface in its own cache and owns it, so the test must not delete it. A null
    // result means the element offers nothing to assistive tools, which the next assertion turns
    // into a failure.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(element);
    ASSERT_NE(iface, nullptr) << row.id;
    EXPECT_EQ(iface->role(), row.role) << row.id;
    if (row.label) {
      EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(row.label)) << row.id;
    }
  }
  page.ai().set_ai_catalog_state_text("");
  settle_layout();
  EXPECT_FALSE(page.exists("settings-ai-catalog-state"));
}

TEST(ProviderPanels, ModelAreaPartsForLoadingAndCatalogRows) {
  AiPage page;
  page.show_all_panels();
  page.ai().set_ai_image_provider_name("Ollama");
  page.ai().set_ai_text_provider_name("Anthropic");
  // Without an image provider of its own, OpenAI serves images when the text provider is
  // Anthropic, so exactly the two panels walked through below are present. The values set on the
  // way here are replaced before the layout settles.
  page.ai().set_ai_image_provider_name("None");  // OpenAI and Anthropic
  settle_layout();
  for (const std::string provider : {"openai", "anthropic"}) {
    for (bool loading : {false, true}) {
      for (int rows : {0, 2}) {
        SCOPED_TRACE(provider + (loading ? " loading " : " idle ") + std::to_string(rows));
        page.catalog(provider, std::vector<std::string>(rows, "id"), std::vector<std::string>(rows, "label"));
        page.loading(provider, loading);
        // The three checks form a truth table. A fetch leaves the spinner alone, whatever the
        // rows. Idle with no rows leaves just the text field, and idle with two rows shows the
        // drop-down and the field together.
        EXPECT_EQ(page.exists("settings-" + provider + "-catalog-spinner"), loading);
        EXPECT_EQ(page.exists("settings-" + provider + "-model-catalog"), !loading && rows > 0);
        EXPECT_EQ(page.exists("settings-" + provider + "-model"), !loading);
        // Ends the fetch before the next case, which fills the catalog first and sets its own
        // loading state second. Without this the next catalog would be filled while the spinner
        // still stood.
        page.loading(provider, false);
      }
    }
  }
  page.ai().set_ai_text_provider_name("Ollama");
  settle_layout();
  page.catalog("ollama", {"a", "b"}, {"A", "B"});
  page.ai().set_ollama_model_id("typed-before");
  page.loading("ollama", true);
  EXPECT_FALSE(page.exists("settings-ollama-model"));
  QQuickItem* spinner = page.item("settings-ollama-catalog-spinner");
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->size(), QSizeF(20, 20));
  // The field does not exist at this moment. When the fetch ends it must show this value, which
  // proves that it reads the stored id anew; a copy kept from before the fetch would bring back
  // "typed-before".
  page.ai().set_ollama_model_id("changed-meanwhile");
  page.loading("ollama", false);
  ASSERT_TRUE(page.exists("settings-ollama-model"));
  EXPECT_EQ(page.item("settings-ollama-model")->property("text").toString(), QStringLiteral("changed-meanwhile"));
  EXPECT_EQ(page.item("settings-ollama-model")->property("placeholderText").toString(), QStringLiteral("例: llama3"));
  EXPECT_TRUE(page.changes.empty()) << "nothing the logic wrote counts as an edit";
}

TEST(ProviderPanels, ACatalogPickWritesTheIdOnceAndAnIndexFromTheLogicWritesNothing) {
  AiPage page;
  page.ai().set_ai_text_provider_name("OpenAI");
  page.ai().set_openai_model_id("kept");
  // Two ids against three labels: index 2 has a text to show but no id behind it. The steps
  // further down use that entry to check what is stored for it.
  page.catalog("openai", {"gpt-a", "gpt-b"}, {"A (fast)", "B", "C without an id"});
  // An index set from the logic moves the drop-down but must leave the typed model id alone, hence
  // "kept" below. Were the id written on any index change, filling the catalog could overwrite
  // what the user had saved.
  page.ai().set_openai_model_catalog_index(1);
  settle();
  QQuickItem* choice = page.item("settings-openai-model-catalog");
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->property("currentIndex").toInt(), 1);
  EXPECT_EQ(page.ai().get_openai_model_id(), "kept");
  EXPECT_TRUE(page.changes.empty());

  // Moves from index 1 to 0 the way a user would. The index, the stored id and the text field
  // follow together, and the whole pick is reported as a single change.
  page.step("settings-openai-model-catalog", Qt::Key_Up);
  EXPECT_EQ(page.ai().get_openai_model_catalog_index(), 0);
  EXPECT_EQ(page.ai().get_openai_model_id(), "gpt-a");
  EXPECT_EQ(page.item("settings-openai-model")->property("text").toString(), QStringLiteral("gpt-a"));
  EXPECT_EQ(page.changes, std::vector<std::string>{"ai"});
  // A label without an id behind it stores the empty id and still reports the change.
  page.step("settings-openai-model-catalog", Qt::Key_Down, 2);
  EXPECT_EQ(page.ai().get_openai_model_catalog_index(), 2);
  EXPECT_EQ(page.ai().get_openai_model_id(), "");
  // One report from the step up and two from the steps down. The first step down passes over
  // "gpt-b" and the second lands on the label without an id.
  EXPECT_EQ(page.changes.size(), 3u);
  // Typing an id reports once per edit; the field holds no copy of its own.
  page.type_into("settings-openai-model", QStringLiteral("o1"));
  EXPECT_EQ(page.ai().get_openai_model_id(), "o1");
  // The two characters of "o1" add two reports to the three from the drop-down. The id reads
  // exactly "o1" because the last pick had left the field empty.
  EXPECT_EQ(page.changes, (std::vector<std::string>{"ai", "ai", "ai", "ai", "ai"}));
}

TEST(ProviderPanels, KeyFieldsAreMaskedServeNoValueAndReportEveryEdit) {
  AiPage page;
  page.show_all_panels();
  page.ai().set_ai_image_provider_name("None");  // Anthropic text, OpenAI for images
  settle_layout();
  for (const std::string id : {"settings-openai-key", "settings-anthropic-key"}) {
    SCOPED_TRACE(id);
    // The counts below start from zero for each field: four typed characters make four entries,
    // and the assistive replacement makes the fifth.
    page.changes.clear();
    QQuickItem* field = page.item(id);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("echoMode").toInt(), 2);  // TextInput.Password
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("APIキーを入力または変更"));
    page.type_into(id, QStringLiteral("sk-9"));
    const std::string stored = id == "settings-openai-key" ? page.ai().get_openai_api_key_text()
                                                          : page.ai().get_anthropic_api_key_text();
    EXPECT_EQ(stored, "sk-9");
    EXPECT_EQ(page.changes.size(), 4u);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().passwordEdit);
    // The typed key must not leak through the accessible value or name, even as part of a longer
    // text. Masking on screen does not cover this path, so it is checked on its own.
    EXPECT_FALSE(iface->text(QAccessible::Value).contains(QStringLiteral("sk-9")));
    EXPECT_FALSE(iface->text(QAccessible::Name).contains(QStringLiteral("sk-9")));
    // An assistive set-value replaces the key and counts as an edit, without the key coming back.
    iface->setText(QAccessible::Value, QStringLiteral("sk-new"));
    settle();
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("sk-new"));
    EXPECT_EQ(page.changes.size(), 5u);
    // The field now holds "sk-new", as checked just above, yet its accessible value reads as
    // empty. Writing through this interface works while reading back yields nothing.
    EXPECT_EQ(iface->text(QAccessible::Value), QString());
  }
  // After a save the logic empties the inputs: the fields fall back to their placeholder.
  page.ai().set_openai_api_key_text("");
  settle();
  EXPECT_EQ(page.item("settings-openai-key")->property("text").toString(), QString());
  // The Ollama base URL is plain, without placeholder, and served as it stands.
  page.ai().set_ai_text_provider_name("Ollama");
  page.ai().set_ollama_endpoint("http://127.0.0.1:11434");
  settle_layout();
  QQuickItem* endpoint = page.item("settings-ollama-endpoint");
  ASSERT_NE(endpoint, nullptr);
  // Zero is TextInput.Normal, so the endpoint shows as typed. That matches the accessible value
  // below, which serves the full address, unlike the key fields.
  EXPECT_EQ(endpoint->property("echoMode").toInt(), 0);
  EXPECT_EQ(endpoint->property("placeholderText").toString(), QString());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(endpoint)->text(QAccessible::Value),
            QStringLiteral("http://127.0.0.1:11434"));
}

TEST(GeminiPanel, BackEndTextsChoiceAndKeyHelp) {
  AiPage page;
  std::vector<std::string> opened;
  page.ai().on_open_provider_page_requested([&](const std::string& provider) { opened.push_back(provider); });
  page.ai().set_ai_text_provider_name("Gemini");
  // The note under the catalog stands only when there is at least one row, so this single entry is
  // needed for the note checks in the loop.
  page.catalog("gemini", {"gemini-a"}, {"Gemini A"});
  const struct {
    const char* backend;
    const char* key_help;
    const char* description_host;
    // Counted in UTF-8 bytes, as the toUtf8() call below does. A character such as 名 takes three
    // bytes, so QString's own size() would give a smaller number and not match.
    int note_bytes;
  } cases[] = {{"VertexAi", "Vertex AI の API キー取得手順を開く", "aiplatform.googleapis.com", 288},
               {"", "Google AI Studio でキーを取得", "generativelanguage.googleapis.com", 106},
               {"vertexai", "Google AI Studio でキーを取得", "generativelanguage.googleapis.com", 106}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backend);
    page.ai().set_gemini_backend(c.backend);
    settle_layout();
    EXPECT_EQ(page.item("settings-gemini-key-help")->property("text").toString(), QString::fromUtf8(c.key_help));
    EXPECT_TRUE(page.item("settings-gemini-description")->property("text").toString().contains(c.description_host));
    EXPECT_EQ(page.item("settings-gemini-catalog-note")->property("text").toString().toUtf8().size(), c.note_bytes);
    // The key help passes the word itself, not what the drop-down shows.
    page.click("settings-gemini-key-help");
    // The stored word comes through unchanged, even where the panel treats it as the Developer
    // API: the empty case passes "" and the lower-case one passes "vertexai".
    EXPECT_EQ(opened.back(), c.backend);
  }
  EXPECT_TRUE(page.changes.empty());
  page.ai().set_gemini_backend("DeveloperApi");
  // Name and index are separate properties, so the test sets both to agree. The key press then
  // starts from the first entry and lands on index 1, "VertexAi".
  page.ai().set_gemini_backend_index(0);
  settle();
  page.step("settings-ai-backend", Qt::Key_Down);
  EXPECT_EQ(page.ai().get_gemini_backend(), "VertexAi");
  EXPECT_EQ(page.ai().get_gemini_backend_index(), 1);
  EXPECT_EQ(page.changes, std::vector<std::string>{"ai"});
  EXPECT_EQ(page.item("settings-gemini-key-help")->property("text").toString(),
            QStringLiteral("Vertex AI の API キー取得手順を開く"));
  // During a fetch Gemini keeps its catalog, note and field under the spinner.
  page.loading("gemini", true);
  EXPECT_TRUE(page.exists("settings-gemini-catalog-spinner"));
  EXPECT_TRUE(page.exists("settings-gemini-model-catalog"));
  EXPECT_TRUE(page.exists("settings-gemini-catalog-note"));
  EXPECT_TRUE(page.exists("settings-gemini-model"));
  // The spinner must stand above the catalog that stays visible. The other three providers take
  // their catalog away during a fetch, so this order matters for Gemini alone.
  EXPECT_LT(page.item("settings-gemini-catalog-spinner")->mapToScene({0, 0}).y(),
            page.item("settings-gemini-model-catalog")->mapToScene({0, 0}).y());
}

TEST(SettingsAiSection, ProviderChoicesReportAndSameAsTextIsStoredAsNone) {
  AiPage page;
  std::vector<std::string> text_choices;
  page.ai().on_ai_provider_changed([&](const std::string& provider) { text_choices.push_back(provider); });
  page.step("settings-ai-provider", Qt::Key_Down, 3);
  EXPECT_EQ(text_choices, (std::vector<std::string>{"OpenAI", "Anthropic", "Ollama"}));
  EXPECT_EQ(page.ai().get_ai_text_provider_index(), 3);

  // The first entry means "same as text". One step down picks Gemini at index 1, and one step up
  // returns to index 0, whose stored name is "None" and not the label on show.
  page.step("settings-ai-image-provider", Qt::Key_Down);
  EXPECT_EQ(page.ai().get_ai_image_provider_name(), "Gemini");
  page.step("settings-ai-image-provider", Qt::Key_Up);
  EXPECT_EQ(page.ai().get_ai_image_provider_index(), 0);
  EXPECT_EQ(page.ai().get_ai_image_provider_name(), "None");
  EXPECT_EQ(page.image_provider_at_change, "None") << "written before the change is reported";
  // Both entries come from the two image picks. The three text picks above went to
  // on_ai_provider_changed and added nothing here.
  EXPECT_EQ(page.changes, (std::vector<std::string>{"ai", "ai"}));
}

// The lists open in the window's overlay, outside the content; they must still show the content font.
TEST(SettingsAiSection, DropDownListsOpenInTheContentFont) {
  AiPage page;
  page.w().set_content_font_family("DejaVu Serif");
  settle();
  for (const char* name : {"settings-ai-provider", "settings-ai-image-provider"}) {
    SCOPED_TRACE(name);
    QQuickItem* box = page.item(name);
    ASSERT_NE(box, nullptr);
    // The popup is reached as a plain QObject, through properties and methods called by name, so
    // the test needs no C++ type for it. A misspelt method name would therefore fail at run time,
    // not when compiling.
    auto* popup = box->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    QMetaObject::invokeMethod(popup, "open");
    settle();
    const QFont font = popup->property("font").value<QFont>();
    EXPECT_EQ(font.family().toStdString(), "DejaVu Serif");
    EXPECT_EQ(font.pixelSize(), 14);
    QMetaObject::invokeMethod(popup, "close");
    settle();
  }
}

// A drop-down opens its list on Space pressed and released on it; the release alone of a Space pressed elsewhere
// (on the button whose press moved the focus here) leaves it closed.
TEST(SettingsAiSection, ADropDownOpensOnlyOnASpaceItSawPressed) {
  AiPage page;
  QQuickItem* box = page.item("settings-ai-provider");
  ASSERT_NE(box, nullptr);
  page.scroll_into_view(box);
  auto* popup = box->property("popup").value<QObject*>();
  ASSERT_NE(popup, nullptr);
  // Sends a single half of a key press, which QTest::keyClick cannot do since it sends press and
  // release together. sendEvent delivers at once and does not take ownership, so an event on the
  // stack is fine here; postEvent would need one from the heap.
  const auto space = [&](QEvent::Type type) {
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QGuiApplication::sendEvent(&page.main.window(), &event);
    settle();
  };
  box->forceActiveFocus(Qt::TabFocusReason);
  // The box has the focus but never saw the key go down, as happens when the press on another
  // control moved the focus here. The full press and release that follow show that the box does
  // react to Space.
  space(QEvent::KeyRelease);
  EXPECT_FALSE(popup->property("visible").toBool()) << "a release alone opened the list";
  space(QEvent::KeyPress);
  space(QEvent::KeyRelease);
  EXPECT_TRUE(popup->property("visible").toBool()) << "a press and its release left the list closed";
  QMetaObject::invokeMethod(popup, "close");
  settle();
}

TEST(SettingsAiSection, SmartActionsSwitchWaitsForTheConsent) {
  AiPage page;
  std::vector<bool> consent_calls;
  std::vector<std::pair<bool, bool>> preference_calls;
  page.ai().on_smart_actions_enabled_changed([&](bool checked) { consent_calls.push_back(checked); });
  page.ai().on_ai_preference_changed(
      [&](bool on, bool auto_select) { preference_calls.emplace_back(on, auto_select); });
  // Set to true so that the second value of the preference callback can be told from a default.
  // Turning the switch on must report {true, true}: the new switch state together with the
  // auto-select setting as it stands.
  page.ai().set_auto_select_top_recommendation(true);
  settle();
  QQuickItem* toggle = page.item("settings-ai-smart-actions-enabled");
  EXPECT_FALSE(toggle->isEnabled());
  // A click on the locked switch has to be swallowed completely, without a call to the preference
  // handler. The same click is repeated after the consent and then makes exactly one call.
  page.click("settings-ai-smart-actions-enabled");
  EXPECT_TRUE(preference_calls.empty());
  page.click("settings-ai-smart-actions-consent");
  EXPECT_EQ(consent_calls, std::vector<bool>{true});
  // The handler decides: here it confirms, so the box is ticked and the switch may be used.
  page.ai().set_smart_actions_consent_checked(true);
  settle();
  EXPECT_TRUE(toggle->isEnabled());
  page.click("settings-ai-smart-actions-enabled");
  EXPECT_EQ(preference_calls, (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_TRUE(page.ai().get_smart_actions_enabled());
  // Withdrawn consent: the logic turns both off and the switch locks again.
  page.ai().set_smart_actions_consent_checked(false);
  page.ai().set_smart_actions_enabled(false);
  settle();
  EXPECT_FALSE(toggle->isEnabled());
  EXPECT_FALSE(toggle->property("checked").toBool());
}

// Through the accessible actions: the locked switch stays off, and the consent box asks the handler as its
// click does, instead of ticking itself.
TEST(SettingsAiSection, TheAccessibleActionsWaitForTheConsentAsAClickDoes) {
  AiPage page;
  std::vector<bool> consent_calls;
  int preference_calls = 0;
  page.ai().on_smart_actions_enabled_changed([&](bool checked) { consent_calls.push_back(checked); });
  page.ai().on_ai_preference_changed([&](bool, bool) { ++preference_calls; });
  settle();
  // An accessible action reaches the control without a mouse click, so the lock has to hold on
  // this path too. Tick, stored flag and handler are checked separately, since any one of them
  // could change without the others.
  page.accessible_action("settings-ai-smart-actions-enabled", QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(page.item("settings-ai-smart-actions-enabled")->property("checked").toBool());
  EXPECT_FALSE(page.ai().get_smart_actions_enabled());
  EXPECT_EQ(preference_calls, 0);
  page.accessible_action("settings-ai-smart-actions-consent", QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(consent_calls, std::vector<bool>{true});
}

TEST(SettingsAiSection, AModalDialogDisablesEveryInputOfTheCard) {
  AiPage page;
  page.show_all_panels();
  page.ai().set_ai_image_provider_name("None");
  page.ai().set_ai_text_provider_name("Gemini");
  settle_layout();
  page.catalog("gemini", {"g"}, {"G"});
  page.catalog("openai", {"o"}, {"O"});
  // Without the consent the switch would stay locked after the dialog has closed, and the loop's
  // second pass, which expects each listed input to be enabled, would fail on it. The catalogs and
  // the editable row are needed likewise, so that their elements exist at all.
  page.ai().set_smart_actions_consent_checked(true);
  page.w().custom_ai_page().set_custom_ai_command_rows({command("c1", "One")});
  settle_layout();
  const char* inputs[] = {"settings-ai-setup-open", "settings-ai-provider", "settings-ai-image-provider",
                          "settings-ai-backend", "settings-gemini-key-help", "settings-gemini-key",
                          "settings-gemini-model-catalog", "settings-gemini-model", "settings-openai-key",
                          "settings-openai-model-catalog", "settings-openai-model", "settings-ai-smart-actions-consent",
                          "settings-ai-smart-actions-enabled", "custom-ai-add", "custom-ai-sort-name",
                          "custom-ai-edit-c1", "custom-ai-delete-c1"};
  // Open comes first and closed second, so the second pass proves that the inputs come back, not
  // just that they were usable before the dialog.
  for (bool open : {true, false}) {
    page.w().custom_ai_page().set_custom_ai_editor_visible(open);
    settle();
    for (const char* id : inputs) {
      QQuickItem* input = page.item(id);
      ASSERT_NE(input, nullptr) << id;
      EXPECT_EQ(input->isEnabled(), !open) << id;
    }
  }
}

TEST(CustomAiTable, EmptyStateHeaderRowsAndReadOnlyRows) {
  AiPage page;
  EXPECT_TRUE(page.exists("custom-ai-empty"));
  EXPECT_TRUE(page.exists("custom-ai-migration-help"));
  EXPECT_FALSE(page.exists("custom-ai-table-header"));
  EXPECT_DOUBLE_EQ(page.item("custom_ai_empty_state")->height(), 42);
  EXPECT_DOUBLE_EQ(page.item("settings_custom_ai_list_area")->height(), 0);

  // The id holds a dot, an underscore and a hyphen and must appear unchanged in the element names
  // looked up below. The second row's empty name leaves just the ending "を編集" or "を削除" as its
  // buttons' accessible name.
  page.w().custom_ai_page().set_custom_ai_command_rows({command("a.b_c-1", "Long name that the name column cuts"), command("z", "")});
  settle_layout();
  EXPECT_FALSE(page.exists("custom-ai-empty"));
  ASSERT_TRUE(page.exists("custom-ai-table-header"));
  // Two rows make 88, which is 44 for each, against a height of 0 for the empty list above.
  EXPECT_DOUBLE_EQ(page.item("settings_custom_ai_list_area")->height(), 88);
  EXPECT_EQ(page.item("custom-ai-sort-name")->property("text").toString(), QStringLiteral("名前"));
  // Header and rows share the columns: the sort heading is as wide as the names, "操作" stands over the buttons.
  QQuickItem* sort = page.item("custom-ai-sort-name");
  QQuickItem* name = page.item("custom-ai-name-a.b_c-1");
  EXPECT_DOUBLE_EQ(sort->width(), name->width());
  EXPECT_DOUBLE_EQ(sort->mapToScene({0, 0}).x(), name->mapToScene({0, 0}).x());
  EXPECT_DOUBLE_EQ(page.item("custom-ai-header-actions")->mapToScene({0, 0}).x(),
                   page.item("custom-ai-edit-a.b_c-1")->mapToScene({0, 0}).x());
  EXPECT_EQ(page.item("custom-ai-description-z")->property("text").toString(), QStringLiteral("説明 z · 有効"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page.item("custom-ai-edit-z"))->text(QAccessible::Name),
            QStringLiteral("を編集"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page.item("custom-ai-delete-z"))->text(QAccessible::Name),
            QStringLiteral("を削除"));
  EXPECT_FALSE(page.exists("custom-ai-readonly-actions-z"));

  // Without a writable store the buttons give way to a 92 px area that says why.
  page.w().custom_ai_page().set_custom_ai_command_rows({command("a.b_c-1", "x", false), command("z", "y", false)});
  settle_layout();
  EXPECT_FALSE(page.exists("custom-ai-edit-z"));
  EXPECT_FALSE(page.exists("custom-ai-delete-z"));
  QQuickItem* note = page.item("custom-ai-readonly-actions-z");
  ASSERT_NE(note, nullptr);
  EXPECT_DOUBLE_EQ(note->width(), 92);
  EXPECT_DOUBLE_EQ(note->height(), 32);
  // The note must start at the same place as the "操作" heading, just as the edit button did, so the
  // columns do not shift when a row loses its buttons.
  EXPECT_DOUBLE_EQ(note->mapToScene({0, 0}).x(), page.item("custom-ai-header-actions")->mapToScene({0, 0}).x());
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(note);
  EXPECT_EQ(iface->role(), QAccessible::Grouping);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("保存先を利用できません"));
}

TEST(CustomAiTable, SortCycleWithTheTieBrokenById) {
  AiPage page;
  // The heading alone does not reorder anything in this test page; this handler has to be
  // installed before the first click for the rows to be sorted.
  install_custom_ai_sort_handler(page.w().custom_ai_page());
  page.w().custom_ai_page().set_custom_ai_command_rows(
      {command("c1", "abc"), command("c2", "Beta"), command("c3", "ABC"), command("c0", "beta")});
  settle_layout();
  const struct {
    const char* heading;
    int state;
    const char* order;
  } presses[] = {{"名前 ↑", 1, "c1 c3 c0 c2 "}, {"名前 ↓", 2, "c2 c0 c3 c1 "}, {"名前 ↑", 1, "c1 c3 c0 c2 "}};
  // Ascending, the lower-cased names put abc before beta, and equal names go by id: c1 and c3,
  // then c0 and c2. Descending is the exact reverse, so the ids within a tie turn round as well.
  // The third press leads back to state 1, not to the unsorted 0.
  for (const auto& p : presses) {
    page.click("custom-ai-sort-name");
    EXPECT_EQ(page.w().custom_ai_page().get_custom_ai_sort_state(), p.state);
    EXPECT_EQ(page.item("custom-ai-sort-name")->property("text").toString(), QString::fromUtf8(p.heading));
    EXPECT_EQ(row_ids(page.w()), p.order);
  }
  // The rows on screen follow the model: the first row shows the first command.
  EXPECT_LT(page.item("custom-ai-name-c1")->mapToScene({0, 0}).y(), page.item("custom-ai-name-c3")->mapToScene({0, 0}).y());
  // Keys press it too, but not while a dialog is open.
  page.w().custom_ai_page().set_custom_ai_delete_target_id("c1");
  settle();
  page.item("custom-ai-sort-name")->forceActiveFocus();
  QTest::keyClick(&page.main.window(), Qt::Key_Space);
  settle();
  EXPECT_EQ(page.w().custom_ai_page().get_custom_ai_sort_state(), 1);
}

TEST(CustomAiTable, DeleteThenCancelReturnsTheFocusToTheSameRowsDeleteButton) {
  AiPage page;
  std::vector<std::string> deleted;
  page.w().custom_ai_page().on_delete_custom_ai_command_requested([&](const std::string& id) { deleted.push_back(id); });
  page.w().custom_ai_page().set_custom_ai_command_rows({command("c1", "One"), command("c2", "Two"), command("c3", "Three")});
  settle_layout();
  page.click("custom-ai-delete-c2");
  // The click on delete only marks the row as the target and opens the question. No delete request
  // goes out at this point, and the list checked after the cancel must still be empty.
  EXPECT_EQ(page.w().custom_ai_page().get_custom_ai_delete_target_id(), "c2");
  EXPECT_EQ(page.main.root_property("settings_delete_name").toString(), QStringLiteral("Two"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page.item("custom-ai-delete-c2"))->text(QAccessible::Name),
            QStringLiteral("Twoの削除を確定"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page.item("custom-ai-delete-c1"))->text(QAccessible::Name),
            QStringLiteral("Oneを削除"));
  // The button is disabled while the question stands and could not take the focus then. Cancelling
  // must therefore clear the target first and move the focus afterwards.
  EXPECT_FALSE(page.item("custom-ai-delete-c2")->isEnabled());
  page.click("settings-delete-cancel");
  test::settle_windows();
  EXPECT_TRUE(page.has_focus("custom-ai-delete-c2"));
  EXPECT_EQ(page.w().custom_ai_page().get_custom_ai_delete_target_id(), "");
  // A focus target that found its element is cleared once it has been used. The next step relies
  // on this: a target still standing after the wait was not taken by any row.
  EXPECT_EQ(page.w().get_settings_focus_target(), "");
  EXPECT_TRUE(deleted.empty());
  // A focus target naming an id that only starts like a row's id moves nothing and stays.
  page.w().set_settings_focus_target("custom-ai-edit-c");
  QTest::qWait(20);  // no timer takes this target: a few turns must leave it alone
  settle();
  EXPECT_EQ(page.w().get_settings_focus_target(), "custom-ai-edit-c");
}

TEST(CustomAiTable, EditAndAddFillTheEditorInOrder) {
  AiPage page;
  page.w().custom_ai_page().set_custom_ai_command_rows({command("c7", "Seven")});
  // Errors from an earlier visit are planted so that the test can see them go: opening the editor
  // for a row must clear the form error and the name error.
  page.w().custom_ai_page().set_custom_ai_form_error("old");
  page.main.set_root_property("custom_ai_name_error", "old name error");
  settle_layout();
  auto text = [&](const char* name) { return page.main.root_property(name).toString(); };
  // The editor is shown once its fields hold the command; for a new command also after the errors went.
  std::vector<QString> seen_when_shown;
  // Records the fields at the very moment the editor is shown, which a check after the click could
  // not do. The signal fires on hiding as well, so the handler looks at the new state and skips
  // that. Showing the editor before filling it would record old texts here.
  QObject::connect(page.w().custom_ai_page().properties(), &CustomAiPageProperties::custom_ai_editor_visible_changed, [&] {
    if (page.w().custom_ai_page().get_custom_ai_editor_visible())
      seen_when_shown.push_back(text("custom_ai_editor_name") + "|" + text("custom_ai_editor_icon") + "|" +
                                text("custom_ai_prompt_error"));
  });
  page.click("custom-ai-edit-c7");
  EXPECT_EQ(text("custom_ai_editor_command_id"), QStringLiteral("c7"));
  EXPECT_EQ(text("custom_ai_editor_name"), QStringLiteral("Seven"));
  EXPECT_EQ(text("custom_ai_editor_description"), QStringLiteral("説明 c7"));
  EXPECT_EQ(text("custom_ai_editor_prompt"), QStringLiteral("Prompt of c7"));
  EXPECT_EQ(text("custom_ai_editor_icon"), QStringLiteral("Code"));
  EXPECT_EQ(text("custom_ai_editor_input_type"), QStringLiteral("Text"));
  EXPECT_EQ(text("custom_ai_editor_output_type"), QStringLiteral("Html"));
  EXPECT_FALSE(page.main.root_property("custom_ai_editor_enabled").toBool());
  EXPECT_TRUE(page.w().custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_EQ(text("custom_ai_form_error"), QString());
  EXPECT_EQ(text("custom_ai_name_error"), QString());

  page.w().custom_ai_page().set_custom_ai_editor_visible(false);
  page.main.set_root_property("custom_ai_prompt_error", "left over");
  settle();
  page.click("custom-ai-add");
  EXPECT_EQ(text("custom_ai_editor_command_id"), QString());
  EXPECT_EQ(text("custom_ai_editor_name"), QString());
  EXPECT_EQ(text("custom_ai_editor_prompt"), QString());
  EXPECT_EQ(text("custom_ai_editor_icon"), QStringLiteral("Bot"));
  EXPECT_EQ(text("custom_ai_editor_input_type"), QStringLiteral("Text"));
  EXPECT_EQ(text("custom_ai_editor_output_type"), QStringLiteral("Text"));
  EXPECT_TRUE(page.main.root_property("custom_ai_editor_enabled").toBool());
  EXPECT_EQ(text("custom_ai_prompt_error"), QString());
  EXPECT_TRUE(page.w().custom_ai_page().get_custom_ai_editor_visible());
  // The first entry holds the row's name and icon with no prompt error. The second has an empty
  // name and the default icon, and its empty last part proves that "left over" was gone before the
  // editor appeared.
  EXPECT_EQ(seen_when_shown, (std::vector<QString>{QStringLiteral("Seven|Code|"), QStringLiteral("|Bot|")}));
}

// The AI card as a user sees it: the panels with catalogs, a fetch in progress, and the command table.
TEST(SettingsAiSection, PanelsAndTableLookRightInBothSchemes) {
  for (bool dark : {false, true}) {
    const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    AiPage page(dark ? SystemColorScheme::dark : SystemColorScheme::light);
    // Brings `top` to the top of the page (or sets the page's offset) and compares the window.
    auto shoot = [&](QQuickItem* top, double offset, const QString& name) {
      // With an element given, the page scrolls to it and offset is ignored; with a null pointer
      // the offset is written straight to the scroll position.
      if (top)
        QMetaObject::invokeMethod(page.item("settings_page"), "scroll_to", Q_ARG(QQuickItem*, top));
      else
        page.flick()->setProperty("contentY", offset);
      settle_layout();
      // The 150 ms colour transitions run on the clock (and the model list's busy spinner never stops, so the
      // image never settles); the turn after that time sets their end colours.
      QTest::qWait(200);
      settle_layout();
      // Converted to one fixed pixel format, so the comparison does not depend on what
      // grabWindow() returns. The scheme completes the image's name, as in
      // "settings_ai_gemini_dark", which gives each scheme its own reference.
      test::compare_with_golden(page.main.window().grabWindow().convertToFormat(QImage::Format_RGB32), name + scheme);
    };
    page.ai().set_ai_catalog_state_text("モデル一覧を取得できませんでした。保存中の ID を保持しています。");
    page.ai().set_ai_text_provider_name("Gemini");
    page.ai().set_ai_image_provider_name("None");
    page.ai().set_gemini_model_id("gemini-a");
    page.catalog("gemini", {"gemini-a"}, {"Gemini A"});
    page.ai().set_openai_model_id("gpt-b");
    page.catalog("openai", {"gpt-a", "gpt-b"}, {"GPT A", "GPT B"});
    page.ai().set_openai_model_catalog_index(1);
    page.main.set_root_property("openai_api_key_text", "typed-key");
    settle_layout();
    shoot(nullptr, 120, "settings_ai_gemini_");
    shoot(page.item("settings_openai_panel"), 0, "settings_ai_openai_consent_");

    page.ai().set_ai_text_provider_name("Anthropic");
    page.ai().set_ai_image_provider_name("Ollama");
    page.ai().set_ollama_endpoint("http://127.0.0.1:11434");
    page.loading("anthropic", true);
    page.ai().set_ollama_model_id("llama3");
    settle_layout();
    shoot(nullptr, 120, "settings_ai_anthropic_ollama_");

    page.w().custom_ai_page().set_custom_ai_command_rows({command("c1", "要約する"), command("c2", "A very long command name cut short"),
                                         command("c3", "Translate", false)});
    // The sort state is set directly and no sort handler is installed here, so this calls up the
    // heading's arrow without a click. The third row, not editable, puts the read-only note into
    // the same picture as the buttons.
    page.w().custom_ai_page().set_custom_ai_sort_state(1);
    settle_layout();
    shoot(page.item("custom-ai-title"), 0, "settings_custom_ai_table_");
  }
}

}  // namespace
}  // namespace rararodar
