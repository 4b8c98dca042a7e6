// The AI settings handlers against a temporary settings folder, with a service builder the test controls
// and, for the catalogs, an Ollama server on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>

#include <fstream>
#include <functional>

#include "ai/ai_background_workers.h"
#include "ai/fake_provider_server.h"
#include "app/ai_settings/ai_form_handlers.h"
#include "app/ai_settings/ai_settings_apply.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/model_catalog_refresh.h"
#include "app/ai_settings/smart_actions_switch.h"
#include "app/startup/initial_window_state.h"
#include "app/startup/program_context.h"
#include "app/startup/startup_settings_file.h"
#include "app/wiring/handler_table.h"
#include "net/name_resolver.h"
#include "runtime/lifecycle_gate.h"
#include "settings/settings_reader.h"
#include "support/event_loop_wait.h"
#include "support/live_settings.h"
#include "support/request_only_ai_service.h"
#include "support/temp_folder.h"
#include "support/test_handler_context.h"
#include "support/worker_recording_opener.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One call of the service builder, with the settings and keys it was given. A test reads it to
// learn what a new service would run on and, from the number of entries, how many builds were
// tried.
struct BuiltService {
  AppSettings settings;
  // An empty optional means that no key was handed over, which is not the same as an empty key.
  std::optional<std::string> gemini, openai, openai_image, anthropic;
};

// Copies the text out of the secret buffer, so the result does not depend on the buffer's
// lifetime. A missing key stays an empty optional, and comparing it with an expected text simply
// fails.
std::optional<std::string> key_text(const std::optional<SecretBuffer>& key) {
  if (!key) return std::nullopt;
  return std::string(key->view());
}

// The pieces of work the gate counts: a catalog fetch holds its token until its answer has run on the UI thread.
uint64_t active_work(LifecycleGate& gate) { return (*gate.lock().try_lock_tolerant())->active; }

// Each test starts on a Gemini settings file and may call open_with for another. parts() is made
// anew from the context for each handler call, so a service or opener that a test puts into the
// context is met by the next call.
class AiSettingsHandlers : public ::testing::Test {
 protected:
  // The file holds no key, so no provider is set up at the start.
  void SetUp() override { open_with(R"({"SelectedAIProvider": "Gemini"})"); }
  void TearDown() override { drain_background_work(); }

  // A catalog worker still running would use the resolver and the server after the fixture freed them: let the
  // gate drain first, as the program's exit does.
  void drain_background_work() {
    // A context without a gate has no counted work to wait for.
    if (!context.gate) return;
    // Some tests have already begun the shutdown themselves, so beginning it a second time has to
    // succeed too.
    ASSERT_TRUE(lifecycle_gate_begin_shutdown(*context.gate));
    // The wait must keep processing events: a fetch gives its token back after its answer has run
    // on the UI thread, and this is that thread. Blocking here would keep the answer from ever
    // running.
    ASSERT_TRUE(test::wait_until_processed([&] { return lifecycle_gate_may_exit(*context.gate, false); }));
  }

  // Replaces the settings file, the gate and the whole handler context, then fills the window from
  // the new settings. The window itself, the list of builds and refuse_build carry over, so a test
  // that opens several files clears built itself.
  void open_with(const std::string& json) {
    test::ensure_offscreen_application();
    drain_background_work();
    path = root.path() / "Rararodar" / "settings.json";
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is opened below.
    std::ofstream(path, std::ios::trunc) << json;
    auto opened = open_startup_settings({path, false}, path);
    ASSERT_TRUE(opened) << opened.error().message;
    context = test::handler_context();
    context.main_window = &main.window();
    context.gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*context.gate));
    context.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", opened->view.store);
    // The key folder is the same for each open_with in a test and goes away with the temporary
    // root. Keys sealed by a save can be opened again by stored_keys.
    context.sealer = std::make_shared<KeyFolderSecretProtector>(root.path() / "key");
    context.live_settings = test::live_settings();
    auto ai = std::make_shared<AiSettingsContext>();
    // The slot starts without a service. It gets one when an apply has both built a service and
    // saved the settings.
    ai->slot = std::make_shared<AiRuntimeSlot>(nullptr, 1000);
    ai->service = std::make_shared<ReloadableAiService>(ai->slot);
    ai->build_service = [this](const AppSettings& settings, const AiApiKeys& keys) -> std::shared_ptr<AiService> {
      // The call is recorded before refuse_build is looked at, so a refused build is listed as
      // well.
      built.push_back({settings, key_text(keys.gemini), key_text(keys.openai), key_text(keys.openai_image),
                       key_text(keys.anthropic)});
      if (refuse_build) return nullptr;
      return std::make_shared<test::EmptyAnswerAiService>();
    };
    // A plain pointer to a fixture member: the workers use it without owning it, which is why the
    // drain must come before the fixture's destruction.
    ai->resolver = &resolver;
    context.ai_settings = ai;
    InitialStateInputs inputs;
    // The window shows the values of the file from here on, so a test only sets the fields that
    // should differ from it.
    apply_initial_window_state(main.facade(), compute_initial_window_state(opened->view.settings, inputs, true));
  }

  // The same handlers on another settings file.
  void replace_settings(const std::string& json) {
    // Only the store is exchanged. The gate, the AI context and the window stay, so a fetch
    // already running keeps running and the refresh count goes on from where it was.
    std::ofstream(path, std::ios::trunc) << json;
    auto opened = open_startup_settings({path, false}, path);
    ASSERT_TRUE(opened) << opened.error().message;
    context.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", opened->view.store);
  }

  // Reads the file from disk again instead of asking the store in memory, so a test sees what was
  // really written.
  AppSettings stored() {
    auto store = open_settings_store(path);
    EXPECT_TRUE(store);
    auto settings = parse_and_validate_settings(store->document);
    EXPECT_TRUE(settings);
    return *settings;
  }

  // Opens the sealed keys of the file with the sealer that the handlers use. The caller names the
  // provider whose key it wants to check, and the image provider as well when the image key
  // matters.
  AiApiKeys stored_keys(AiProviderKind selected, std::optional<AiProviderKind> image = std::nullopt) {
    auto store = open_settings_store(path);
    EXPECT_TRUE(store);
    return reload_ai_secret_fields(store->document, *context.sealer, selected, image);
  }

  // The AI settings page of the window and what its handlers use of the window.
  AiSettingsPage page() { return main.facade().ai_settings_page(); }
  AiSettingsWindowServices services() { return ai_settings_window_services(main.facade()); }
  // What the handlers read of the context, as the installers make it.
  AiSettingsParts parts() { return ai_settings_parts(context); }

  // Hands a finished request to the handler, without collecting it from the form. Tests of the
  // form's own path call apply_ai_settings_from_form instead.
  void apply(AiSettingsApplyRequest request) {
    handle_apply_ai_settings_requested(page(), services(), request, parts());
  }

  // Fills in the usual Gemini back-end and no image provider. Tests that need another back-end or
  // an image provider write the whole request out.
  static AiSettingsApplyRequest request(std::string provider, std::string model, std::string endpoint,
                                        std::string key = "", std::string image_key = "") {
    return {std::move(provider), "DeveloperApi", "None", std::move(model), std::move(endpoint), std::move(key),
            std::move(image_key)};
  }

  // Declared first and so destroyed last: the folder outlives the window, the context and the
  // store that use files in it.
  test::TempFolder root{"ai-settings"};
  test::OffscreenMainWindow main;
  fs::path path;
  HandlerContext context = test::handler_context();
  std::vector<BuiltService> built;
  // When true, the builder returns no service, as if the settings could not be turned into one.
  bool refuse_build = false;
  // Every handler installed over an Ollama settings file, with a complete Ollama form.
  MainWindow& installed_ollama_form() {
    open_with(R"({"SelectedAIProvider": "Ollama"})");
    MainWindow& w = main.facade();
    start_settings_save(context);
    install_main_window_handlers(w, context);
    // The autosave makes its request from the form, so provider, model and endpoint must all be
    // filled in for the save to go through.
    page().set_ai_text_provider_name("Ollama");
    page().set_ollama_model_id("llama3");
    page().set_ollama_endpoint("http://127.0.0.1:11434");
    return w;
  }

  // Each catalog refresh takes the next generation.
  uint64_t catalog_refreshes() const { return context.ai_settings->catalog_generation->load(); }
  // A fixed table with the loopback address alone. The public provider hosts named in the apply
  // tests are not in it.
  std::shared_ptr<test::TableHostLookup> lookup = [] {
    auto table = std::make_shared<test::TableHostLookup>();
    table->add("127.0.0.1", {{127, 0, 0, 1}});
    return table;
  }();
  // Takes lookup, so it must be declared after it. As the last member it is also the first to be
  // destroyed, which makes the drain in TearDown necessary.
  NameResolver resolver{lookup};
};

TEST_F(AiSettingsHandlers, ApplyRulesSaveOrRefuseAsATable) {
  // form changes the window before the apply and may be empty. saved and services_built are
  // separate because they can differ: Anthropic without a key is saved with 0 builds, while OpenAI
  // with a key is saved with 1.
  struct Case {
    const char* name;
    std::function<void(MainWindow&)> form;
    AiSettingsApplyRequest request;
    bool saved;
    size_t services_built;
  } cases[] = {
      {"OpenAI endpoint with a trailing slash", nullptr, request("OpenAI", "gpt-4o", "https://api.openai.com/", "sk-1"),
       false, 0},
      {"OpenAI at its origin", nullptr, request("OpenAI", "gpt-4o", "https://api.openai.com", "sk-1"), true, 1},
      {"Ollama with a key", nullptr, request("Ollama", "llama3", "http://127.0.0.1:11434", "key"), false, 0},
      {"Ollama without a key", nullptr, request("Ollama", "llama3", "http://127.0.0.1:11434"), true, 1},
      {"Anthropic without any key is saved unconfigured", nullptr,
       request("Anthropic", "claude-sonnet-5-5", "https://api.anthropic.com"), true, 0},
      {"a provider name in lower case", nullptr, request("openai", "gpt-4o", "https://api.openai.com", "sk-1"), false, 0},
      {"another provider's model id is invalid",
       [](MainWindow& w) { w.ai_settings_page().set_anthropic_model_id("-bad-"); },
       request("OpenAI", "gpt-4o", "https://api.openai.com", "sk-1"), false, 0},
      {"a key longer than 65536 bytes", nullptr,
       request("OpenAI", "gpt-4o", "https://api.openai.com", std::string(65537, 'k')), false, 0},
      {"an unknown Gemini back-end", nullptr,
       {"Gemini", "Vertex", "None", "gemini-3.8-flash", "https://generativelanguage.googleapis.com", "g", ""}, false, 0},
      {"Gemini on Vertex AI at the Vertex origin", nullptr,
       {"Gemini", "VertexAi", "None", "gemini-3.8-flash", "https://aiplatform.googleapis.com", "g", ""}, true, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // open_with leaves this list alone, so without clearing it the count of one row would include
    // the rows before.
    built.clear();
    open_with(R"({"SelectedAIProvider": "Gemini"})");
    if (c.form) c.form(main.facade());
    // The whole text is kept, so a refused row must leave the file exactly as it was, not merely
    // with equal settings.
    const std::string before = test::read_file_text(path);
    apply(c.request);
    EXPECT_EQ(page().get_ai_settings_saved(), c.saved);
    EXPECT_EQ(built.size(), c.services_built);
    if (c.saved) {
      EXPECT_EQ(main.facade().get_settings_status_text(), "保存済み");
      EXPECT_EQ(ai_provider_kind_text(stored().selected_ai_provider), c.request.provider);
      // open_with made a new AI context whose count starts at 0, so 1 means that this one save
      // started one refresh.
      EXPECT_EQ(catalog_refreshes(), 1u);
      // The availability flag and the slot both follow the build, not the save: the Anthropic row
      // without a key is saved, yet the flag is false and the slot is empty.
      EXPECT_EQ(context.ai_settings->transport_available->load(), c.services_built == 1);
      EXPECT_EQ(context.ai_settings->slot->current_service() != nullptr, c.services_built == 1);
    } else {
      EXPECT_EQ(main.facade().get_settings_status_text(), kAiSettingsNotSavedText);
      EXPECT_EQ(test::read_file_text(path), before);
      EXPECT_EQ(catalog_refreshes(), 0u);
    }
  }
}

TEST_F(AiSettingsHandlers, UnconfiguredSaveSaysTheTransportIsUnavailable) {
  std::vector<bool> told;
  // The callback has already run when apply returns, so the tests need no waiting to read what it
  // was told.
  context.ai_settings->on_transport_changed = [&](bool available) { told.push_back(available); };
  apply(request("Anthropic", "claude-sonnet-5-5", "https://api.anthropic.com"));
  EXPECT_TRUE(page().get_ai_settings_saved());
  EXPECT_EQ(main.facade().get_runtime_availability_text(), "Auto-paste: available | AI: ai_transport_unavailable");
  apply(request("Anthropic", "claude-sonnet-5-5", "https://api.anthropic.com", "ak-1"));
  EXPECT_EQ(main.facade().get_runtime_availability_text(), "Auto-paste: available | AI: available");
  apply(request("Anthropic", "claude-sonnet-5-5", "https://api.anthropic.com/"));  // refused: nothing to tell
  // The two saved applies report false and then true. The refused third one, with its trailing
  // slash, adds no entry.
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST_F(AiSettingsHandlers, EmptyKeyFieldKeepsTheStoredKeyAndANewTextReplacesIt) {
  const std::string endpoint = "https://generativelanguage.googleapis.com";
  apply(request("Gemini", "gemini-3.8-flash", endpoint, "first-key"));
  ASSERT_TRUE(page().get_ai_settings_saved());
  // The key is left empty here, which means "keep what is stored", not "remove it".
  apply(request("Gemini", "gemini-3.8-flash", endpoint));
  ASSERT_TRUE(page().get_ai_settings_saved());
  EXPECT_EQ(key_text(stored_keys(AiProviderKind::Gemini).gemini), "first-key");
  // A save builds a new service even when nothing in the request changed, so two applies give two
  // entries.
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[1].gemini, "first-key");  // the new service runs on the stored key
  apply(request("Gemini", "gemini-3.8-flash", endpoint, "second-key"));
  EXPECT_EQ(key_text(stored_keys(AiProviderKind::Gemini).gemini), "second-key");
}

TEST_F(AiSettingsHandlers, RefusedServiceSavesNothing) {
  // The same request is accepted in the table of rules above, so the missing service is the only
  // reason for the refusal. The file is unchanged because the service has to be built before
  // anything is written.
  refuse_build = true;
  const std::string before = test::read_file_text(path);
  apply(request("OpenAI", "gpt-4o", "https://api.openai.com", "sk-1"));
  EXPECT_FALSE(page().get_ai_settings_saved());
  EXPECT_EQ(test::read_file_text(path), before);
}

TEST_F(AiSettingsHandlers, SavedApplyEmptiesTheKeyFieldsAndResetsSmartActions) {
  MainWindow& w = main.facade();
  // The keys are typed into the form while the request below carries none, so the stored keys
  // checked at the end can only have come from these fields.
  page().set_openai_api_key_text("sk-typed");
  page().set_anthropic_api_key_text("ak-typed");
  page().set_smart_actions_enabled(true);
  w.set_smart_actions_running(true);
  apply(request("OpenAI", "gpt-4o", "https://api.openai.com"));
  ASSERT_TRUE(page().get_ai_settings_saved());
  EXPECT_EQ(page().get_openai_api_key_text(), "");
  EXPECT_EQ(page().get_anthropic_api_key_text(), "");
  EXPECT_FALSE(w.get_smart_actions_running());
  EXPECT_FALSE(page().get_smart_actions_enabled());
  // A typed field of a provider that is not selected still becomes that provider's stored key.
  EXPECT_EQ(key_text(stored_keys(AiProviderKind::Anthropic).anthropic), "ak-typed");
  EXPECT_EQ(key_text(stored_keys(AiProviderKind::OpenAI).openai), "sk-typed");
}

TEST_F(AiSettingsHandlers, FormAutosaveNeverWritesTheTextKeyIntoTheImageKey) {
  // Text and image both use OpenAI but with separate keys, the one arrangement in which the two
  // could be mixed up.
  apply({"OpenAI", "DeveloperApi", "OpenAI", "gpt-4o", "https://api.openai.com", "sk-text", "sk-image"});
  ASSERT_TRUE(page().get_ai_settings_saved());
  page().set_ai_text_provider_name("OpenAI");
  page().set_ai_image_provider_name("OpenAI");
  page().set_openai_model_id("gpt-4o");
  // Only the text key is typed; the image key field stays empty and must therefore keep its stored
  // key.
  page().set_openai_api_key_text("sk-new-text");
  apply_ai_settings_from_form(page(), services(), parts());
  ASSERT_TRUE(page().get_ai_settings_saved());
  // The endpoint was not typed: the form path derived it from the chosen provider and put it into
  // the shared field.
  EXPECT_EQ(page().get_ai_endpoint(), "https://api.openai.com");
  // OpenAI is named twice, as text and as image provider, so that both of its keys can be checked.
  const AiApiKeys keys = stored_keys(AiProviderKind::OpenAI, AiProviderKind::OpenAI);
  EXPECT_EQ(key_text(keys.openai), "sk-new-text");
  EXPECT_EQ(key_text(keys.openai_image), "sk-image");
}

TEST_F(AiSettingsHandlers, AutosaveRowsPickModelAndEndpointByProvider) {
  page().set_gemini_model_id("gem");
  page().set_ollama_model_id("llama3");
  page().set_ollama_endpoint("http://127.0.0.1:11434");
  page().set_gemini_api_key_text("g-key");
  // The last two rows, an empty name and "gemini" in lower case, fall back to Ollama. Their key is
  // empty although a Gemini key is typed, so a key does not travel to a provider it was not typed
  // for.
  struct Case {
    std::string provider, backend, model, endpoint, key;
  } cases[] = {
      {"Gemini", "VertexAi", "gem", "https://aiplatform.googleapis.com", "g-key"},
      {"Gemini", "DeveloperApi", "gem", "https://generativelanguage.googleapis.com", "g-key"},
      {"", "DeveloperApi", "llama3", "http://127.0.0.1:11434", ""},
      {"gemini", "DeveloperApi", "llama3", "http://127.0.0.1:11434", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider + " " + c.backend);
    page().set_ai_text_provider_name(c.provider);
    page().set_gemini_backend(c.backend);
    const AiSettingsApplyRequest request = ai_settings_request_from_form(page());
    EXPECT_EQ(request.model_id, c.model);
    EXPECT_EQ(request.endpoint, c.endpoint);
    EXPECT_EQ(request.api_key, c.key);
    // Making the request also writes the chosen endpoint and model back to the page's shared
    // fields, so the call is not a mere read.
    EXPECT_EQ(page().get_ai_endpoint(), c.endpoint);
    EXPECT_EQ(page().get_ai_model_id(), c.model);
  }
}

TEST_F(AiSettingsHandlers, ThreeEditsWithin900MsGiveOneSave) {
  MainWindow& w = installed_ollama_form();
  // The one-second autosave timer is the behaviour: the edits come within it, the check after it.
  w.raise_settings_changed("ai");
  QTest::qWait(300);
  w.raise_settings_changed("ai");
  QTest::qWait(300);
  // About 600 ms have passed since the first edit, so nothing may be built yet. The third edit
  // follows at once, still within the same second.
  EXPECT_TRUE(built.empty());
  // The status line says that a save is coming as soon as an edit is noted, before the timer ends.
  EXPECT_EQ(w.get_settings_status_text(), "保存中...");
  w.raise_settings_changed("ai");
  ASSERT_TRUE(test::wait_until_processed([&] { return !built.empty(); }, 5s));
  QTest::qWait(1300);  // past a second tick, had the burst started one
  // Three edits and one build: the burst shares a single save.
  EXPECT_EQ(built.size(), 1u);
  EXPECT_EQ(w.get_settings_status_text(), "保存済み");
}

// The hotkey recording and the form note their changes to one autosave: one tick saves both groups.
TEST_F(AiSettingsHandlers, AHotkeyRecordedAndAnAiEditInOneBurstAreBothSaved) {
  MainWindow& w = installed_ollama_form();
  // The field name tells the capture which hotkey to fill, and recording must be on for the key
  // press to be taken as a new hotkey.
  w.settings_page().set_hotkey_capture_field("hotkey-snippets");
  w.settings_page().set_hotkey_recording(true);
  // The first and third flags stand for the two modifiers in "Ctrl+Alt+J", and the letter is shown
  // in upper case.
  w.settings_page().raise_hotkey_key_captured("j", true, false, true, false);
  ASSERT_EQ(w.settings_page().get_hotkey_snippets_text(), "Ctrl+Alt+J");
  // Raised without any wait after the capture, so that both changes fall into the same timer
  // period.
  w.raise_settings_changed("ai");
  ASSERT_TRUE(test::wait_until_processed([&] { return !built.empty(); }, 5s));
  // Waited for separately because a recorded build only proves that the AI group was reached, not
  // that the hotkey was saved.
  ASSERT_TRUE(test::wait_until_processed(
      [&] { return w.settings_page().get_saved_hotkey_snippets_text() == "Ctrl+Alt+J"; }, 5s));
  EXPECT_EQ(stored().snippet_hot_key, "Ctrl+Alt+J");
  EXPECT_EQ(built.size(), 1u);
}

TEST_F(AiSettingsHandlers, SecondCatalogRefreshWinsOverASlowFirstOne) {
  test::FakeProviderServer slow;
  test::FakeProviderServer fast;
  // The space after /api/tags ends the path, so a request for a longer path gets 404 instead of
  // the list.
  slow.respond_with([](const std::string& request) {
    return test::http_answer(request.starts_with("GET /api/tags ") ? 200 : 404,
                             R"({"models":[{"name":"old-model","model":"old-model"}]})");
  });
  fast.respond_with([](const std::string& request) {
    return test::http_answer(request.starts_with("GET /api/tags ") ? 200 : 404,
                             R"({"models":[{"name":"new-a","model":"new-a"},{"name":"new-b","model":"new-b"}]})");
  });
  // Holding starts before the refresh, otherwise the old answer could arrive before the second
  // refresh is even started.
  slow.hold();
  open_with(R"({"SelectedAIProvider": "Ollama", "OllamaModelId": "new-b", "OllamaBaseUrl": ")" + slow.base_url() +
            R"("})");
  page().set_ollama_model_id("new-b");
  refresh_model_catalogs(page(), parts());
  EXPECT_TRUE(page().get_ollama_model_catalog_loading());
  EXPECT_FALSE(page().get_gemini_model_catalog_loading());  // no Gemini key: its list is not fetched
  // The first request must really have reached the slow server. Without this wait the second
  // refresh might overtake a fetch that had not begun, and the late answer would go untested.
  ASSERT_TRUE(slow.wait_until_holding());

  // The refresh reads its address from the store, so exchanging the store points the next one at
  // the fast server while the first still hangs on the slow one.
  replace_settings(R"({"SelectedAIProvider": "Ollama", "OllamaModelId": "new-b", "OllamaBaseUrl": ")" +
                   fast.base_url() + R"("})");
  refresh_model_catalogs(page(), parts());
  ASSERT_TRUE(test::wait_until_processed([&] { return !page().get_ollama_model_catalog_loading(); }));
  EXPECT_EQ(page().get_ollama_model_catalog(), (std::vector<std::string>{"new-a", "new-b"}));
  // The stored id "new-b" is the second of the two entries, so its index, counted from 0, is 1.
  EXPECT_EQ(page().get_ollama_model_catalog_index(), 1);

  slow.release();
  // The loading flag is already false here, so the gate's count is what tells when the old answer
  // has run. The wait also keeps both servers alive until then: they belong to this test body and
  // are gone before TearDown drains.
  ASSERT_TRUE(test::wait_until_processed([&] { return active_work(*context.gate) == 0; }));  // its late answer ran
  EXPECT_EQ(page().get_ollama_model_catalog(), (std::vector<std::string>{"new-a", "new-b"}));
}

TEST_F(AiSettingsHandlers, RefreshDuringShutdownTouchesNothing) {
  page().set_ai_catalog_state_text("earlier text");
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*context.gate));
  refresh_model_catalogs(page(), parts());
  EXPECT_EQ(page().get_ai_catalog_state_text(), "earlier text");
  EXPECT_FALSE(page().get_gemini_model_catalog_loading());
  // No generation was taken, so the refresh stopped at the gate before it changed any state.
  EXPECT_EQ(context.ai_settings->catalog_generation->load(), 0u);
}

// Keeps the order of the requests, so comparing the tags checks the order as well as the set.
std::vector<std::string> request_tags(const std::vector<CatalogRequest>& requests) {
  std::vector<std::string> tags;
  for (const auto& request : requests) tags.push_back(request.provider_tag);
  return tags;
}

TEST_F(AiSettingsHandlers, CatalogsAreAskedForOnlyOfProvidersThatAreSetUp) {
  // Gemini without a stored key is not asked, while Ollama needs no key and is asked as soon as it
  // is chosen, be it for text or only for images.
  struct Case {
    const char* json;
    std::vector<std::string> tags;
  } cases[] = {
      {R"({"SelectedAIProvider": "Gemini"})", {}},
      {R"({"SelectedAIProvider": "Ollama"})", {"ollama"}},
      // A blank address is refused at load and goes back to its default; the provider choice stays.
      {R"({"SelectedAIProvider": "Ollama", "OllamaBaseUrl": "   "})", {"ollama"}},
      {R"({"SelectedAIProvider": "Gemini", "ImageGenerationProvider": "Ollama"})", {"ollama"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    open_with(c.json);
    EXPECT_EQ(request_tags(catalog_requests_for(parts())), c.tags);
  }
  // A stored key sets up its provider alone.
  open_with(R"({"SelectedAIProvider": "Gemini"})");
  // The file chose Gemini but holds no key for it, so after this save only OpenAI has what a
  // catalog request needs.
  apply(request("OpenAI", "gpt-4o", "https://api.openai.com", "sk-1"));
  ASSERT_TRUE(page().get_ai_settings_saved());
  const auto requests = catalog_requests_for(parts());
  EXPECT_EQ(request_tags(requests), std::vector<std::string>{"openai"});
  EXPECT_TRUE(requests[0].configuration.has_value());
}

// The first settings page of a new user: no fetch failure for lists nobody asked for, and a pointer to the
// setup wizard until a provider is set up.
TEST_F(AiSettingsHandlers, BeforeAnyAiSetUpTheCardSaysSoWithoutAFetchFailure) {
  MainWindow& w = main.facade();
  start_settings_save(context);
  install_main_window_handlers(w, context);
  w.set_current_page("settings");
  // The notice is looked up as a real item of the page further down, so the window has to be
  // active and settled first.
  main.window().requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  test::settle();
  // The file names no model, so this is the default id. It must not be empty, or the comparisons
  // below would prove nothing.
  const std::string saved_id = page().get_gemini_model_id();
  ASSERT_FALSE(saved_id.empty());

  refresh_model_catalogs(page(), parts());
  ASSERT_TRUE(test::wait_until_processed([&] { return !page().get_gemini_model_catalog_loading(); }));
  // The loading flag may be false simply because no fetch was started. Waiting for the gate's
  // count as well makes sure that a fetch which did run has shown its result.
  ASSERT_TRUE(test::wait_until_processed([&] { return active_work(*context.gate) == 0; }));  // any fetch answered
  test::settle();
  EXPECT_TRUE(page().get_ai_not_set_up());
  EXPECT_EQ(page().get_ai_catalog_state_text(), "");
  // Without a fetched list the drop-down still offers the saved id, so the current choice stays
  // visible.
  EXPECT_EQ(page().get_gemini_model_catalog_labels(), std::vector<std::string>{saved_id});
  EXPECT_EQ(page().get_gemini_model_catalog(), std::vector<std::string>{saved_id});
  test::settle();
  QQuickItem* notice = main.item(QStringLiteral("settings-ai-not-set-up"));
  ASSERT_NE(notice, nullptr);
  // The notice has to name the setup wizard, since it is there to send the user to it.
  EXPECT_TRUE(notice->property("text").toString().contains(QStringLiteral("かんたんセットアップ")));

  // Saving a key refreshes the lists; the card no longer says AI is not set up.
  apply(request("Gemini", saved_id, "https://generativelanguage.googleapis.com", "g-key"));
  ASSERT_TRUE(page().get_ai_settings_saved());
  // Checked right after the apply without waiting, so the card follows the saved key and not the
  // answer of the catalog fetch.
  EXPECT_FALSE(page().get_ai_not_set_up());
}

TEST_F(AiSettingsHandlers, FailedFetchOfTheChosenProviderKeepsTheSavedId) {
  page().set_ai_text_provider_name("OpenAI");
  page().set_openai_model_id("gpt-4o");
  // Set by hand, as a refresh would have left it, to show that a failed answer also ends the
  // loading state.
  page().set_openai_model_catalog_loading(true);
  // One answer holds a failure and a success. The chosen provider is the one that failed, so its
  // error is shown even though the Gemini list arrived.
  apply_model_catalogs(page(), {{"openai", std::unexpected(NetworkErrorKind::IoFailure)},
                                {"gemini", std::vector<ModelCatalogEntry>{{"gemini-a"}, {"gemini-b"}}}});
  EXPECT_EQ(page().get_ai_catalog_state_text(), kCatalogFetchFailedText);
  EXPECT_FALSE(page().get_openai_model_catalog_loading());
  const auto kept = page().get_openai_model_catalog();
  ASSERT_FALSE(kept.empty());
  // The index must point at the saved id; a list that holds the id but selects another entry would
  // silently change the user's model.
  EXPECT_EQ(kept[static_cast<size_t>(page().get_openai_model_catalog_index())], "gpt-4o");
}

TEST_F(AiSettingsHandlers, ProviderChoiceFillsTheFormFromTheStoredSettings) {
  // OpenAI is the stored choice while models and addresses are stored for other providers, so the
  // values expected below come from the file and not from what the window showed before.
  open_with(R"({"SelectedAIProvider": "OpenAI", "GeminiApiBackend": "VertexAi", "GeminiModelId": "gemini-x",
                "OllamaBaseUrl": "http://127.0.0.1:9999", "OllamaModelId": "phi"})");
  MainWindow& w = main.facade();
  std::vector<std::string> changes;
  // The choice reaches the window's autosave note as an AI change.
  install_ai_provider_changed_handler(w, ai_settings_parts(context),
                                      [&](MainWindow&, std::string_view group) { changes.emplace_back(group); });
  // The Gemini rows get the Vertex endpoint because of the stored back-end. Anthropic has nothing
  // in the file and gets its default model and origin.
  struct Case {
    std::string provider, model, endpoint;
  } cases[] = {
      {"Gemini", "gemini-x", "https://aiplatform.googleapis.com"},
      {"Gemini", "gemini-x", "https://aiplatform.googleapis.com"},  // the same choice again still empties the key
      {"Ollama", "phi", "http://127.0.0.1:9999"},
      {"Anthropic", "claude-sonnet-5-5", "https://api.anthropic.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    // Typed again in each row, so that each choice has a key to empty. A key meant for one
    // provider must not stay in the field for the next.
    page().set_ai_api_key_text("typed");
    page().raise_ai_provider_changed(c.provider);
    EXPECT_EQ(page().get_ai_text_provider_name(), c.provider);
    EXPECT_EQ(page().get_ai_model_id(), c.model);
    EXPECT_EQ(page().get_ai_endpoint(), c.endpoint);
    EXPECT_EQ(page().get_ai_api_key_text(), "");
  }
  // Four accepted choices give four notes, the repeated Gemini row included.
  EXPECT_EQ(changes, std::vector<std::string>(4, "ai"));
  page().set_ai_api_key_text("typed");
  // A name that is not a known provider is ignored as a whole: the choice stays at the last row's
  // Anthropic, the typed key is kept and no change is noted.
  page().raise_ai_provider_changed("Mistral");
  EXPECT_EQ(page().get_ai_text_provider_name(), "Anthropic");
  EXPECT_EQ(page().get_ai_api_key_text(), "typed");
  EXPECT_EQ(changes.size(), 4u);
}

TEST_F(AiSettingsHandlers, HelpPagesOpenByKeyAndAFailureIsReported) {
  auto opener = std::make_shared<test::WorkerRecordingOpener>();
  context.ai_settings->opener = opener;
  MainWindow& w = main.facade();
  // It goes first on purpose: if it opened a page after all, the list would hold more than the one
  // expected target.
  open_provider_page_requested(services(), parts(), "Gemini");  // a provider name, not a page key
  open_provider_page_requested(services(), parts(), "OpenAI");
  // The page is opened on a worker, so the target turns up some time after the call has returned.
  ASSERT_TRUE(test::wait_until_processed([&] { return opener->targets().size() == 1; }, 5s));
  EXPECT_EQ(opener->targets()[0], provider_page_address("OpenAI"));
  w.set_settings_status_text("保存済み");
  QTest::qWait(100);  // a page that opened posts nothing: a few turns must leave the line alone
  EXPECT_EQ(w.get_settings_status_text(), "保存済み");
  // Set before the call, because the worker may reach the opener at once. The failure text then
  // comes back to the UI thread, hence the wait.
  opener->fail = true;
  open_provider_page_requested(services(), parts(), "Ollama");
  ASSERT_TRUE(test::wait_until_processed([&] { return w.get_settings_status_text() == kHelpPageFailed; }, 5s));
}

class CancellableService final : public test::EmptyAnswerAiService {
 public:
  // The return value tells whether there was a request to cancel, and the handler chooses its
  // status text by it.
  bool cancel_request() override { return running; }
  bool running = false;
};

TEST_F(AiSettingsHandlers, CancelButtonsSayWhatTheyStopped) {
  MainWindow& w = main.facade();
  auto service = std::make_shared<CancellableService>();
  context.ai_settings->service = service;
  cancel_ai_transformation_requested(services(), parts());
  EXPECT_EQ(w.get_ai_status_text(), kNoAiRequestText);
  service->running = true;
  cancel_ai_transformation_requested(services(), parts());
  EXPECT_EQ(w.get_ai_status_text(), kAiCancelRequestedText);
  // A missing service is treated like one with nothing running: the user reads the same text.
  context.ai_settings->service = nullptr;
  cancel_ai_transformation_requested(services(), parts());
  EXPECT_EQ(w.get_ai_status_text(), kNoAiRequestText);

  // There is still no service at this point, so cancelling the recommendations clears the running
  // flag without one.
  w.set_smart_actions_running(true);
  cancel_smart_actions_requested(services(), parts());
  EXPECT_FALSE(w.get_smart_actions_running());
  EXPECT_EQ(w.get_smart_actions_status_text(), kRecommendationCancelledText);

  w.snippets_page().set_smart_snippet_preview_text("preview");
  w.snippets_page().set_smart_snippet_preview_cursor(4);
  cancel_smart_snippet_preview_requested(w.snippets_page(), services(), parts());
  EXPECT_EQ(w.snippets_page().get_smart_snippet_preview_text(), "");
  // The cursor stood at 4 in a text that is now empty; -1 is the value for no cursor.
  EXPECT_EQ(w.snippets_page().get_smart_snippet_preview_cursor(), -1);
  EXPECT_EQ(w.get_status_text(), kSmartSnippetPreviewCancelledText);

  // During shutdown the gate lets nothing through.
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*context.gate));
  // Set again after the shutdown began. It stays true below, so the handler gave up at the gate
  // before touching the window.
  w.set_smart_actions_running(true);
  cancel_smart_actions_requested(services(), parts());
  EXPECT_TRUE(w.get_smart_actions_running());
}

// Keeps a single consent for all purposes and succeeds at each change. The list of changes keeps
// their order, so a test can tell a withdrawal that followed a grant from a consent that was never
// given.
class ConsentService final : public test::EmptyAnswerAiService {
 public:
  AiResult<bool> consent_status(std::string_view) override { return granted; }
  AiResult<void> set_consent(std::string_view purpose, bool value) override {
    changes.emplace_back(purpose, value);
    granted = value;
    return {};
  }
  // The target is not compared here, so these tests say nothing about a target that changed in
  // between; the consent handlers' own test covers that.
  AiResult<void> grant_consent_if_unchanged(std::string_view purpose, const ConsentTarget&, bool value) override {
    return set_consent(purpose, value);
  }
  bool granted = false;
  std::vector<std::pair<std::string, bool>> changes;
};

// Must equal the binding that the fake service reports in its consent target: agreeing to the
// question is expected to store exactly this text as the consent identity.
const std::string kFakeBinding(64, '0');

TEST_F(AiSettingsHandlers, SwitchingSmartActionsOnAsksForConsentFirst) {
  MainWindow& w = main.facade();
  // Holds the target captured when the question opens until the user agrees, so both steps must
  // use the same slot.
  context.ai_settings->consent_slot = std::make_shared<ConsentTargetSlot>();
  smart_actions_enabled_changed(page(), services(), parts(), true);  // the slot holds no service yet
  EXPECT_EQ(w.get_settings_status_text(), kSaveAiSettingsFirstText);
  EXPECT_FALSE(w.ai_consent_dialog().get_ai_consent_dialog_visible());

  context.ai_settings->service = std::make_shared<ConsentService>();
  // The mark is set beforehand to show that opening the question clears it: an older consent does
  // not count as the answer to the new question.
  page().set_smart_actions_consent_checked(true);
  smart_actions_enabled_changed(page(), services(), parts(), true);
  EXPECT_TRUE(w.ai_consent_dialog().get_ai_consent_dialog_visible());
  EXPECT_FALSE(page().get_smart_actions_consent_checked());
  EXPECT_EQ(w.ai_consent_dialog().get_ai_consent_purpose(), "smart-actions-recommendation");
  // The text starts with a line break here, unlike the summary that request_ai_consent shows.
  EXPECT_EQ(w.ai_consent_dialog().get_ai_consent_binding_summary(),
            "\nProvider: ollama | Backend: not-applicable | Model: fake-model | Endpoint: http://127.0.0.1:11434 | "
            "Purpose: smart-actions-recommendation");
  EXPECT_EQ(w.ai_consent_dialog().get_ai_consent_payload_text(), kSmartActionsConsentPayloadText);
  EXPECT_FALSE(page().get_smart_actions_enabled());  // the switch itself waits for the consent
}

// Agreeing to the smart-actions question records the consent and saves it together: a save that fails
// withdraws the consent again and leaves the settings as they were.
TEST_F(AiSettingsHandlers, AgreeingToSmartActionsRecordsAndSavesTheConsentOrUndoesBoth) {
  // The failing round opens the settings afresh, so it does not inherit the consent that the
  // working round has saved.
  for (const bool save_fails : {false, true}) {
    SCOPED_TRACE(save_fails ? "the save fails" : "the save works");
    open_with(R"({"SelectedAIProvider": "Ollama"})");
    MainWindow& w = main.facade();
    auto service = std::make_shared<ConsentService>();
    context.ai_settings->service = service;
    context.ai_settings->consent_slot = std::make_shared<ConsentTargetSlot>();
    smart_actions_enabled_changed(page(), services(), parts(), true);  // captures the target the question shows
    ASSERT_TRUE(w.ai_consent_dialog().get_ai_consent_dialog_visible());
    // A copy taken before the commit, to compare with the document once the save has failed.
    const SettingsDocument before = context.settings->lock()->document;
    if (save_fails) {
      // A settings file whose folder is a plain file cannot be replaced.
      const auto blocker = root.path() / "not-a-folder";
      std::ofstream(blocker) << "x";
      // Only the path in the store is turned to the blocked place, so reading and changing the
      // document still work and the write alone fails.
      context.settings->lock()->path = blocker / "settings.json";
    }

    const bool committed = commit_smart_actions_consent(*context.ai_settings, context.settings.get());

    EXPECT_EQ(committed, !save_fails);
    EXPECT_EQ(service->granted, !save_fails);
    const auto settings = parse_and_validate_settings(context.settings->lock()->document);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->smart_actions_data_transmission_consent, !save_fails);
    EXPECT_EQ(settings->smart_actions_consent_identity, save_fails ? "" : kFakeBinding);
    if (save_fails) {
      EXPECT_EQ(context.settings->lock()->document.root, before.root) << "the document keeps what it had";
      // The last change is a withdrawal: the service had already recorded the grant when the save
      // failed, and it was taken back.
      EXPECT_EQ(service->changes.back(), (std::pair<std::string, bool>{"smart-actions-recommendation", false}));
    } else {
      EXPECT_NE(test::read_file_text(path).find(kFakeBinding), std::string::npos) << "saved in the file";
    }
    // The captured target is used up: agreeing twice records nothing more.
    EXPECT_FALSE(commit_smart_actions_consent(*context.ai_settings, context.settings.get()));
  }
}

TEST_F(AiSettingsHandlers, SwitchingSmartActionsOffWithdrawsTheConsentAndSavesIt) {
  // Starts from a fully consented state with the switch on, so each of the three stored values has
  // something to lose.
  open_with(R"({"SmartActionsEnabled": true, "SmartActionsDataTransmissionConsent": true,
                "SmartActionsConsentIdentity": ")" + kFakeBinding + R"("})");
  MainWindow& w = main.facade();
  auto service = std::make_shared<ConsentService>();
  service->granted = true;
  context.ai_settings->service = service;
  w.set_smart_actions_running(true);
  page().set_smart_actions_enabled(true);
  smart_actions_enabled_changed(page(), services(), parts(), false);
  EXPECT_FALSE(w.get_smart_actions_running());
  EXPECT_FALSE(page().get_smart_actions_enabled());
  // The page also keeps the saved state of the switch, and it has to follow the file, not only the
  // visible switch.
  EXPECT_FALSE(page().get_saved_smart_actions_enabled());
  EXPECT_EQ(w.get_settings_status_text(), "保存済み");
  // Exactly one change: switching off withdraws the consent once and grants nothing on the way.
  ASSERT_EQ(service->changes.size(), 1u);
  EXPECT_EQ(service->changes[0], std::make_pair(std::string("smart-actions-recommendation"), false));
  const AppSettings s = stored();
  // Switch, consent and identity are cleared together. An identity left behind could match the
  // same binding later although the user had withdrawn.
  EXPECT_FALSE(s.smart_actions_enabled);
  EXPECT_FALSE(s.smart_actions_data_transmission_consent);
  EXPECT_EQ(s.smart_actions_consent_identity, "");

  // Without a service the consent cannot be withdrawn: the switch still goes off, and the line says so.
  context.ai_settings->service = nullptr;
  // The first call already turned the switch off, so it is set again to show that this second call
  // does it too.
  page().set_smart_actions_enabled(true);
  smart_actions_enabled_changed(page(), services(), parts(), false);
  EXPECT_FALSE(page().get_smart_actions_enabled());
  EXPECT_EQ(w.get_settings_status_text(), kSmartActionsRevokeNotSavedText);
}

TEST_F(AiSettingsHandlers, SmartActionsPreferenceNeedsTheRecordedConsent) {
  // The file says that consent was given while the service below does not, so the first attempt
  // shows that the service's answer is needed as well.
  open_with(R"({"SmartActionsDataTransmissionConsent": true, "SmartActionsConsentIdentity": ")" + kFakeBinding +
            R"("})");
  MainWindow& w = main.facade();
  auto service = std::make_shared<ConsentService>();
  context.ai_settings->service = service;
  // The shared flags behind the stored preferences. They are checked next to the file, since a
  // refused save must leave both as they were.
  const auto& flags = context.ai_settings->preferences;

  page().set_smart_actions_enabled(true);
  ai_preference_changed(page(), services(), parts(), true, true);  // the service reports no consent
  EXPECT_FALSE(page().get_smart_actions_enabled());
  EXPECT_EQ(w.get_settings_status_text(), kSmartActionsNotSavedText);
  EXPECT_FALSE(stored().smart_actions_enabled);
  EXPECT_FALSE(flags.smart_actions_enabled->load());

  service->granted = true;
  page().set_smart_actions_enabled(true);
  // The same file and the same switch, and now the service confirms the consent, so this time the
  // preference is saved.
  ai_preference_changed(page(), services(), parts(), true, false);
  EXPECT_EQ(w.get_settings_status_text(), "保存済み");
  EXPECT_TRUE(page().get_saved_smart_actions_enabled());
  EXPECT_TRUE(stored().smart_actions_enabled);
  EXPECT_TRUE(flags.smart_actions_enabled->load());
  EXPECT_FALSE(flags.auto_select_top->load());

  w.set_smart_actions_running(true);
  // One call carries both preferences, and they are independent: the switch goes off while the
  // automatic choice of the top entry is turned on and saved.
  ai_preference_changed(page(), services(), parts(), false, true);
  // Turning the preference off also stops a run in progress instead of letting it finish.
  EXPECT_FALSE(w.get_smart_actions_running());
  EXPECT_EQ(w.get_smart_actions_status_text(), kSmartActionsDisabledText);
  EXPECT_FALSE(stored().smart_actions_enabled);
  EXPECT_TRUE(stored().auto_select_top_recommendation);
  EXPECT_FALSE(flags.smart_actions_enabled->load());
  EXPECT_TRUE(flags.auto_select_top->load());
}

TEST_F(AiSettingsHandlers, SaveLeavesSmartActionsWithoutConsentForTheNewBinding) {
  auto next = std::make_shared<ConsentService>();
  next->granted = true;  // as if consent had been given for this binding before
  // This builder takes the place of the fixture's recording one, so built stays empty in this
  // test; the service is held in next and examined directly.
  context.ai_settings->build_service = [next](const AppSettings&, const AiApiKeys&) { return next; };
  // Mark and switch are both on before the save, so finding them off afterwards is the work of the
  // save itself.
  page().set_smart_actions_consent_checked(true);
  page().set_smart_actions_enabled(true);
  apply(request("OpenAI", "gpt-4o", "https://api.openai.com", "sk-1"));
  ASSERT_TRUE(page().get_ai_settings_saved());
  // The swap withdrew the smart-actions consent of the new service before the window read it back.
  EXPECT_EQ(next->changes, (std::vector<std::pair<std::string, bool>>{{"smart-actions-recommendation", false}}));
  EXPECT_FALSE(page().get_smart_actions_consent_checked());
  EXPECT_FALSE(page().get_smart_actions_enabled());
}

// The Ollama panel of the settings page against a fake server on loopback: a refresh lists the server's
// models in the panel's drop-down, and a user's pick becomes the model id the settings file keeps.
TEST_F(AiSettingsHandlers, SettingsPanelListsTheFakesModelsAndAPickIsStored) {
  test::FakeProviderServer server;
  server.respond_with([](const std::string& request) {
    return test::http_answer(request.starts_with("GET /api/tags ") ? 200 : 404,
                             R"({"models":[{"name":"fake-a","model":"fake-a"},{"name":"fake-b","model":"fake-b"}]})");
  });
  // The server's address is only known at run time, so the settings text is put together around
  // it.
  open_with(R"({"SelectedAIProvider": "Ollama", "OllamaModelId": "fake-a", "OllamaBaseUrl": ")" + server.base_url() +
            R"("})");
  MainWindow& w = main.facade();
  start_settings_save(context);
  install_main_window_handlers(w, context);
  w.set_current_page("settings");
  main.window().requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  test::settle();

  refresh_model_catalogs(page(), parts());
  ASSERT_TRUE(test::wait_until_processed([&] { return !page().get_ollama_model_catalog_loading(); }));
  // At least one connection shows that the server was really asked. The exact number does not
  // matter here.
  EXPECT_GE(server.connections(), 1);
  test::settle();
  QQuickItem* choice = main.item(QStringLiteral("settings-ollama-model-catalog"));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->property("count").toInt(), 2);
  // "fake-a" is the first entry, so the drop-down starts at index 0 and one step down reaches
  // "fake-b".
  EXPECT_EQ(choice->property("currentIndex").toInt(), 0);  // the stored id
  EXPECT_EQ(stored().ollama_model_id, "fake-a");

  // The user picks the second model: the field shows it and the deferred save stores it.
  choice->forceActiveFocus();
  // A real key press goes through the drop-down's own handling, as a user's pick does. Setting the
  // property from the test would skip the part under test.
  QTest::keyClick(&main.window(), Qt::Key_Down);
  test::settle();
  EXPECT_EQ(page().get_ollama_model_id(), "fake-b");
  EXPECT_EQ(main.item(QStringLiteral("settings-ollama-model"))->property("text").toString(), QStringLiteral("fake-b"));
  // The save is deferred, so the file is read again in each pass until it holds the new id.
  ASSERT_TRUE(test::wait_until_processed([&] { return stored().ollama_model_id == "fake-b"; }));
}

}  // namespace
}  // namespace rararodar
