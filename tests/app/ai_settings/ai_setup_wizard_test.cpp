// The AI setup wizard offscreen: opened by the main window's callback over a temporary settings folder,
// finishing through the real AI settings apply with a service builder the test controls, and the local
// server check against an Ollama server on loopback.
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
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/startup/initial_window_state.h"
#include "app/startup/startup_settings_file.h"
#include "app/wiring/handler_table.h"
#include "net/loopback.h"
#include "net/name_resolver.h"
#include "runtime/ui_thread_dispatch.h"
#include "settings/settings_reader.h"
#include "support/event_loop_wait.h"
#include "support/request_only_ai_service.h"
#include "support/temp_folder.h"
#include "support/test_handler_context.h"
#include "support/worker_recording_opener.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


// Drives the wizard through its real handlers: a request from the settings page opens it, presses
// and property changes move it along, and finishing applies the choice to the main window and to
// the settings file. The fixture wires these over a temporary folder and replaces the service
// builder, the name lookup and the opener with ones the tests can count or steer. The open wizard
// lives in an optional in the shared state, so most tests read its presence as the sign of whether
// the wizard closed. The stored values differ per provider, which lets a test tell which one was
// used.
constexpr const char* kStoredSettings =
    R"({"SelectedAIProvider": "Gemini", "GeminiApiBackend": "VertexAi", "OllamaBaseUrl": "http://127.0.0.1:7777",
        "GeminiModelId": "gemini-stored", "OpenAIModelId": "gpt-stored", "AnthropicModelId": "claude-stored"})";

// Members are destroyed in reverse order, so the main window outlives the context that points to
// it, while the resolver goes before the context that holds its address. Work still using the
// resolver must therefore end in TearDown.
class AiSetupWizardTest : public ::testing::Test {
 public:
  void SetUp() override {
    test::ensure_offscreen_application();
    reset_ui_thread_registry();
    path = root.path() / "Rararodar" / "settings.json";
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << kStoredSettings;
    auto opened = open_startup_settings({path, false}, path);
    // The store and the settings view are taken from this result below, so a failed open has to
    // end the setup here.
    ASSERT_TRUE(opened) << opened.error().message;
    context.main_window = &main.window();
    context.gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*context.gate));
    context.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", opened->view.store);
    context.sealer = std::make_shared<KeyFolderSecretProtector>(root.path() / "key");
    auto ai = std::make_shared<AiSettingsContext>();
    // The slot starts without a service, so one exists only after an apply has built it.
    ai->slot = std::make_shared<AiRuntimeSlot>(nullptr, 1000);
    ai->service = std::make_shared<ReloadableAiService>(ai->slot);
    ai->build_service = [this](const AppSettings&, const AiApiKeys&) -> std::shared_ptr<AiService> {
      // Counted before the refusal, so a count of zero proves that a finish never reached the
      // builder, not merely that it failed there.
      ++services_built;
      // A null service is how the builder reports failure, which makes the apply refuse the
      // finish.
      if (refuse_build) return nullptr;
      return std::make_shared<test::EmptyAnswerAiService>();
    };
    ai->resolver = &resolver;
    ai->opener = opener;
    ai->wizard = std::make_shared<AiSetupWizardState>();
    // Counting the loads shows whether a repeated request built a second wizard or left the first
    // alone.
    ai->wizard->new_wizard = [this] {
      ++wizards_built;
      auto loaded = load_ai_setup_wizard(*main.engine, main.provider);
      EXPECT_TRUE(loaded) << loaded.error().toStdString();
      return loaded;
    };
    context.ai_settings = ai;
    InitialStateInputs inputs;
    // The main window is filled from the same stored settings, so later differences come from a
    // finish.
    apply_initial_window_state(main.facade(), compute_initial_window_state(opened->view.settings, inputs, true));
    main.facade().set_content_font_family("Noto Sans Mono");
    // Installed last, because the handler receives parts taken from the context and these must be
    // filled in by now.
    install_open_ai_setup_wizard_handler(main.facade(), ai_settings_parts(context));
  }

  // A finish's catalog refresh may still run on a worker that uses the resolver: the gate drains first, as
  // the program's exit does.
  void TearDown() override {
    ASSERT_TRUE(lifecycle_gate_begin_shutdown(*context.gate));
    ASSERT_TRUE(test::wait_until_processed([&] { return lifecycle_gate_may_exit(*context.gate, false); }));
    reset_ui_thread_registry();
  }

  AiSetupWizardState& state() { return *context.ai_settings->wizard; }
  // Dereferences the optional without a check, so it may be called only while a wizard is open.
  // The reference ends with that wizard.
  AiSetupWizard& wizard() { return state().open->facade; }
  // The wizard blocks the main window by disabling its content item, so this is where modality can
  // be read.
  bool main_enabled() { return main.window().contentItem()->isEnabled(); }

  // As the settings page's button does.
  void request_open() {
    // A direct connection runs the handler before the call returns, so callers can check the state
    // on the next line.
    ASSERT_TRUE(QMetaObject::invokeMethod(main.facade().ai_settings_page().properties(),
                                          "raise_open_ai_setup_wizard_requested", Qt::DirectConnection));
  }

  void open() {
    request_open();
    ASSERT_TRUE(state().open.has_value());
    test::settle();
  }

  // Gives null when no such item exists at the moment, which tests use to prove that a step does
  // not show an element.
  QQuickItem* element(const char* name) {
    return state().open->window->findChild<QQuickItem*>(QString::fromUtf8(name));
  }

  // Presses an AppButton of the wizard as a click does; a disabled one ignores it.
  void press(const char* name) {
    QQuickItem* button = element(name);
    ASSERT_NE(button, nullptr) << name;
    QMetaObject::invokeMethod(button, "activate");
    test::settle();
  }

  // Opens the file afresh instead of asking the store in memory, so a match proves that the finish
  // reached the disk.
  AppSettings stored() {
    auto store = open_settings_store(path);
    EXPECT_TRUE(store);
    return *parse_and_validate_settings(store->document);
  }

  test::TempFolder root{"ai-setup-wizard"};
  test::OffscreenMainWindow main;
  fs::path path;
  HandlerContext context = test::handler_context();
  int services_built = 0;
  int wizards_built = 0;
  bool refuse_build = false;
  std::shared_ptr<test::WorkerRecordingOpener> opener = std::make_shared<test::WorkerRecordingOpener>();
  std::shared_ptr<test::TableHostLookup> lookup = [] {
    auto table = std::make_shared<test::TableHostLookup>();
    table->add("127.0.0.1", {{127, 0, 0, 1}});
    return table;
  }();
  NameResolver resolver{lookup};
};

TEST_F(AiSetupWizardTest, OpensOnceOverTheDisabledMainWindowFromTheStoredSettings) {
  // Typed into the page but never saved. The wizard must show port 7777 from the settings file,
  // not this address.
  main.facade().ai_settings_page().set_ollama_endpoint("http://form-field-not-used:1");
  open();
  EXPECT_FALSE(main_enabled());
  EXPECT_TRUE(state().open->window->isVisible());
  EXPECT_EQ(wizard().step(), 0);
  EXPECT_EQ(wizard().api_key(), "");
  EXPECT_EQ(wizard().state_text(), "");
  EXPECT_EQ(wizard().ollama_endpoint(), "http://127.0.0.1:7777");
  // The stored back-end "VertexAi" is index 1; "DeveloperApi" is index 0.
  EXPECT_EQ(wizard().gemini_backend_index(), 1);
  EXPECT_EQ(wizard().content_font_family(), "Noto Sans Mono");
  QQuickWindow* first = state().open->window.get();
  // A request while the wizard is open must keep the same window, so nothing already entered is
  // lost.
  request_open();
  EXPECT_EQ(wizards_built, 1);
  EXPECT_EQ(state().open->window.get(), first);
}

// Each way out is tried on a wizard that holds a typed key, and all of them must end in the same
// state.
TEST_F(AiSetupWizardTest, EveryWayOutReEnablesTheMainWindowAndForgetsTheKey) {
  struct Case {
    const char* name;
    std::function<void(AiSetupWizardTest&)> leave;
  } cases[] = {
      {"cancel button", [](AiSetupWizardTest& t) { t.press("settings-ai-setup-cancel"); }},
      {"Escape", [](AiSetupWizardTest& t) { QTest::keyClick(t.state().open->window.get(), Qt::Key_Escape); }},
      {"title bar close", [](AiSetupWizardTest& t) { t.state().open->window->close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    press("settings-ai-setup-cloud");
    wizard().set_api_key("typed-secret");
    // A guarded pointer turns null when the window is deleted, so it can be asked after the wizard
    // is gone.
    QPointer<QQuickWindow> window = state().open->window.get();
    // A copy of the facade still reaches the window's properties after the optional is emptied. It
    // has to be read before events are processed, since the window is deleted then.
    AiSetupWizard old = wizard();
    c.leave(*this);
    EXPECT_FALSE(state().open.has_value());
    EXPECT_TRUE(main_enabled());
    EXPECT_EQ(old.api_key(), "");
    test::settle();
    EXPECT_TRUE(window.isNull());  // released once its own handler returned
    // Leaving is not finishing: no service may be built from the abandoned key.
    EXPECT_EQ(services_built, 0);
  }
  open();
  EXPECT_EQ(wizard().api_key(), "");
  EXPECT_EQ(wizard().step(), 0);
}

// The cases share one fixture and build on each other, so their order matters: the stored back-end
// is VertexAi until the third case saves DeveloperApi, and the later cases expect that value.
TEST_F(AiSetupWizardTest, FinishPerChoiceFillsTheMainWindowAndCloses) {
  struct Case {
    const char* name;
    std::function<void(AiSetupWizard&)> choose;
    std::string provider, image_provider, model, endpoint, backend;
    int provider_index;
    // Each provider keeps its model id in its own property, so the case names the getter to check.
    std::string (AiSettingsPage::*model_property)() const;
  } cases[] = {
      {"local", [](AiSetupWizard& w) {
         w.set_step(1);
         w.set_ollama_model_ids({"phi", "llama3"});
         w.set_ollama_model_labels({"phi", "llama3"});
         w.set_ollama_model("llama3");
         // Replaces the stored port 7777, so the expected 8888 can only come from the wizard.
         w.set_ollama_endpoint("http://127.0.0.1:8888");
       }, "Ollama", "None", "llama3", "http://127.0.0.1:8888", "VertexAi", 3, &AiSettingsPage::get_ollama_model_id},
      {"Gemini on Vertex AI", [](AiSetupWizard& w) {
         w.set_step(2);
         w.set_cloud_provider_index(0);
         w.set_api_key("g-key");
       }, "Gemini", "None", "gemini-stored", "https://aiplatform.googleapis.com", "VertexAi", 0,
       &AiSettingsPage::get_gemini_model_id},
      {"Gemini Developer API", [](AiSetupWizard& w) {
         // The provider index is left alone here; the expected result shows that a new wizard
         // starts on Gemini.
         w.set_step(2);
         w.set_gemini_backend_index(0);
         w.set_api_key("g-key");
       }, "Gemini", "None", "gemini-stored", "https://generativelanguage.googleapis.com", "DeveloperApi", 0,
       &AiSettingsPage::get_gemini_model_id},
      {"OpenAI also generates images", [](AiSetupWizard& w) {
         w.set_step(2);
         w.set_cloud_provider_index(1);
         w.set_api_key("sk-key");
       }, "OpenAI", "OpenAI", "gpt-stored", "https://api.openai.com", "DeveloperApi", 1,
       &AiSettingsPage::get_openai_model_id},  // each opening reads the back-end the previous finish stored
      {"any other index is Anthropic", [](AiSetupWizard& w) {
         w.set_step(2);
         w.set_cloud_provider_index(7);
         w.set_api_key("  ");  // blanks are content
       }, "Anthropic", "None", "claude-stored", "https://api.anthropic.com", "DeveloperApi", 2,
       &AiSettingsPage::get_anthropic_model_id},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    c.choose(wizard());
    // The finish button follows the properties, and a press on a disabled button does nothing, so
    // the bindings must catch up first.
    test::settle();
    press("settings-ai-setup-finish");
    ASSERT_FALSE(state().open.has_value());
    MainWindow& m = main.facade();
    EXPECT_TRUE(main_enabled());
    EXPECT_EQ(m.ai_settings_page().get_ai_text_provider_name(), c.provider);
    EXPECT_EQ(m.ai_settings_page().get_ai_image_provider_name(), c.image_provider);
    EXPECT_EQ(m.ai_settings_page().get_ai_text_provider_index(), c.provider_index);
    // The chosen provider's own field and the general model field below must agree.
    EXPECT_EQ((m.ai_settings_page().*c.model_property)(), c.model);
    EXPECT_EQ(m.ai_settings_page().get_ai_model_id(), c.model);
    EXPECT_EQ(m.ai_settings_page().get_ai_endpoint(), c.endpoint);
    EXPECT_EQ(m.ai_settings_page().get_gemini_backend(), c.backend);
    EXPECT_EQ(ai_provider_kind_text(stored().selected_ai_provider), c.provider);
  }
  // The address from the first case survives the four cloud finishes after it, which change only
  // the endpoint in use.
  EXPECT_EQ(main.facade().ai_settings_page().get_ollama_endpoint(), "http://127.0.0.1:8888");
}

TEST_F(AiSetupWizardTest, RefusedFinishKeepsTheWizardOpenWithItsText) {
  // Makes the builder return null, so the finish fails after the input itself was accepted.
  refuse_build = true;
  open();
  press("settings-ai-setup-cloud");
  wizard().set_cloud_provider_index(1);
  wizard().set_api_key("sk-key");
  test::settle();
  press("settings-ai-setup-finish");
  ASSERT_TRUE(state().open.has_value());
  EXPECT_EQ(wizard().state_text(), kWizardNotSavedText);
  // The wizard is still open, so the main window must stay blocked.
  EXPECT_FALSE(main_enabled());
  EXPECT_EQ(wizard().cloud_provider_index(), 1);
  EXPECT_EQ(wizard().api_key(), "");  // the key left the window with the attempt
  refuse_build = false;
  // The failed attempt emptied the key, and a cloud finish without one is refused, so the retry
  // needs it typed again.
  wizard().set_api_key("sk-key");
  test::settle();
  press("settings-ai-setup-finish");  // a second finish retries
  EXPECT_FALSE(state().open.has_value());
}

TEST_F(AiSetupWizardTest, IncompleteFinishDoesNothingAtAll) {
  open();
  // The cases run on one wizard and their values carry over. The last one sets a model, so the
  // running check is all that still stands in the way.
  struct Case {
    const char* name;
    std::function<void(AiSetupWizard&)> set;
  } cases[] = {
      {"cloud without a key", [](AiSetupWizard& w) { w.set_step(2); }},
      {"local without a model", [](AiSetupWizard& w) { w.set_step(1); }},
      {"local while a check runs", [](AiSetupWizard& w) {
         w.set_step(1);
         w.set_ollama_model("llama3");
         w.set_checking_ollama(true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(wizard());
    wizard().raise_finish_requested();  // the handler itself refuses, whatever the button shows
    EXPECT_TRUE(state().open.has_value());
    // An incomplete finish is ignored silently; the failure text belongs to a save that was tried.
    EXPECT_EQ(wizard().state_text(), "");
    EXPECT_EQ(services_built, 0);
  }
}

// A key left over from the cloud step must neither block a local finish nor turn it into a cloud
// one.
TEST_F(AiSetupWizardTest, LocalFinishDropsAKeyTypedOnTheCloudStep) {
  open();
  wizard().set_step(2);
  wizard().set_api_key("cloud-key");
  wizard().set_step(1);
  wizard().set_ollama_model_ids({"llama3"});
  wizard().set_ollama_model_labels({"llama3"});
  wizard().set_ollama_model("llama3");
  // Raised directly, so the outcome depends on the handler and not on whether the button has been
  // updated.
  wizard().raise_finish_requested();
  EXPECT_FALSE(state().open.has_value());
  EXPECT_EQ(stored().selected_ai_provider, AiProviderKind::Ollama);
}

// Covers a list with models, a valid but empty list, and a port where nothing listens; each has
// its own text.
TEST_F(AiSetupWizardTest, LocalCheckAgainstALoopbackServerShowsFoundNoneOrFailed) {
  test::FakeProviderServer server;
  struct Case {
    std::string base_url, tags;
    std::string_view text;
    std::vector<std::string> ids;
  } cases[] = {
      {server.base_url(), R"({"models":[{"name":"phi","model":"phi"},{"name":"llama3","model":"llama3"}]})",
       kOllamaFound, {"phi", "llama3"}},
      {server.base_url(), R"({"models":[]})", kOllamaWithoutModels, {}},
      {"http://127.0.0.1:" + std::to_string(test::closed_port()), "", kOllamaUnreachable, {}},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    server.respond_with([&](const std::string& request) {
      // Any path other than the model list gets a 404, so a check that asks elsewhere cannot pass
      // as found.
      return test::http_answer(request.starts_with("GET /api/tags ") ? 200 : 404, c.tags);
    });
    // Back to the first step, since the check under test is the one started by choosing local
    // there.
    wizard().set_step(0);
    wizard().set_ollama_endpoint(c.base_url);
    test::settle();
    // Pressed without running events: the answer on loopback could otherwise already be in.
    QMetaObject::invokeMethod(element("settings-ai-setup-local"), "activate");
    // Step, flag and text change within the press itself, before any answer can be processed.
    EXPECT_EQ(wizard().step(), 1);
    EXPECT_TRUE(wizard().checking_ollama());
    EXPECT_EQ(wizard().state_text(), kOllamaCheckingText);
    ASSERT_TRUE(test::wait_until_processed([&] { return !wizard().checking_ollama(); }));
    EXPECT_EQ(wizard().state_text(), c.text);
    EXPECT_EQ(wizard().ollama_model_labels().size(), c.ids.size());
    // The first id in the server's order is preselected: "phi" here, although "llama3" sorts
    // before it.
    EXPECT_EQ(wizard().ollama_model(), c.ids.empty() ? "" : c.ids.front());
    test::settle();
    // The model list exists only when there is something to choose, and finishing is possible only
    // then.
    EXPECT_EQ(element("settings-ai-setup-model") != nullptr, !c.ids.empty());
    EXPECT_EQ(element("settings-ai-setup-finish")->isEnabled(), !c.ids.empty());
  }
}

TEST_F(AiSetupWizardTest, OnlyTheNewestCheckOnTheLocalStepIsApplied) {
  // Collects each started check with its serial and its post function, so the test decides when
  // and in which order the answers arrive.
  std::vector<std::pair<uint64_t, std::function<bool(OllamaCheckResult)>>> started;
  state().start_check = [&](std::string, uint64_t serial, std::function<bool(OllamaCheckResult)> post) {
    started.emplace_back(serial, std::move(post));
  };
  open();
  press("settings-ai-setup-local");
  press("settings-ai-setup-back");
  press("settings-ai-setup-local");
  // Going back and choosing local again starts a second check while the first is still unanswered.
  ASSERT_EQ(started.size(), 2u);
  const auto found = [](std::string id) {
    return AiResult<ModelChoiceList>(ModelChoiceList{{id}, {id + " label"}, false});
  };
  // The answer to the first check carries an outdated serial, so it must neither fill in a model
  // nor end the newer check.
  started[0].second({started[0].first, found("stale")});
  test::settle();
  EXPECT_TRUE(wizard().checking_ollama());
  EXPECT_EQ(wizard().ollama_model(), "");
  started[1].second({started[1].first, found("fresh")});
  test::settle();
  EXPECT_FALSE(wizard().checking_ollama());
  EXPECT_EQ(wizard().ollama_model(), "fresh");

  // Leaving the step drops a result that arrives afterwards.
  press("settings-ai-setup-check");
  ASSERT_EQ(started.size(), 3u);
  press("settings-ai-setup-back");
  // This serial is the newest one, so it is the step that was left, not the number, that makes the
  // answer unwanted.
  started[2].second({started[2].first, found("late")});
  test::settle();
  // Going back also cleared "fresh" from the previous check; without that the old model would
  // still be here.
  EXPECT_EQ(wizard().ollama_model(), "");
  EXPECT_EQ(wizard().state_text(), "");
}

TEST_F(AiSetupWizardTest, PickingAModelStoresItsIdNotItsLabel) {
  open();
  wizard().set_step(1);
  wizard().set_ollama_model_ids({"phi", "llama3", "qwen2"});
  // Two labels differ from their ids, so storing a label by mistake would show.
  wizard().set_ollama_model_labels({"phi (old)", "llama3", "qwen2 (images)"});
  wizard().set_ollama_model("phi");
  test::settle();
  QQuickItem* choice = element("settings-ai-setup-model");
  ASSERT_NE(choice, nullptr);
  // The list reports a position: index 2 shows "qwen2 (images)" and must store "qwen2".
  QMetaObject::invokeMethod(choice, "activated", Q_ARG(int, 2));
  EXPECT_EQ(wizard().ollama_model(), "qwen2");
  // An id list shorter than the labels gives no model, which finishing does not accept.
  wizard().set_ollama_model_ids({"phi"});
  QMetaObject::invokeMethod(choice, "activated", Q_ARG(int, 2));
  EXPECT_EQ(wizard().ollama_model(), "");
  test::settle();
  EXPECT_FALSE(element("settings-ai-setup-finish")->isEnabled());
}

TEST_F(AiSetupWizardTest, CheckThatCannotStartShowsTheConnectionFailure) {
  // Throws the kind of error a thread that cannot be created gives, from inside the button's
  // handler.
  state().start_check = [](std::string, uint64_t, std::function<bool(OllamaCheckResult)>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  open();
  press("settings-ai-setup-local");
  // The flag must be taken back on this path too, because a check that never started will post no
  // answer to clear it.
  EXPECT_FALSE(wizard().checking_ollama());
  EXPECT_EQ(wizard().state_text(), kOllamaUnreachable);
  EXPECT_TRUE(element("settings-ai-setup-check")->isEnabled());
}

TEST_F(AiSetupWizardTest, CloudStepKeyRulesAndKeyHelp) {
  open();
  press("settings-ai-setup-cloud");
  QQuickItem* finish = element("settings-ai-setup-finish");
  ASSERT_NE(finish, nullptr);
  EXPECT_FALSE(finish->isEnabled());
  wizard().set_api_key("k");
  test::settle();
  EXPECT_TRUE(finish->isEnabled());
  // The user choosing another provider empties the key; the logic moving the index does not.
  QQuickItem* provider = element("settings-ai-setup-provider");
  ASSERT_NE(provider, nullptr);
  // Sends the signal of a user's choice, which also empties the key, so a key for one provider is
  // not offered to another.
  QMetaObject::invokeMethod(provider, "activated", Q_ARG(int, 1));
  test::settle();
  EXPECT_EQ(wizard().cloud_provider_index(), 1);
  EXPECT_EQ(wizard().api_key(), "");
  // Only Gemini has a choice of back-end, so the item is gone for index 1 and returns with index
  // 0.
  EXPECT_EQ(element("settings-ai-setup-backend"), nullptr);
  wizard().set_api_key("k");
  wizard().set_cloud_provider_index(0);
  test::settle();
  EXPECT_EQ(wizard().api_key(), "k");
  EXPECT_NE(element("settings-ai-setup-backend"), nullptr);

  struct Case {
    int provider, backend;
    // The back-end counts only for provider 0: {1, 1} still gives "OpenAI". Indexes without a
    // provider of their own, such as -1, fall to Anthropic.
    std::string key;
  } cases[] = {{0, 0, "DeveloperApi"}, {0, 1, "VertexAi"}, {1, 1, "OpenAI"}, {2, 0, "Anthropic"}, {-1, 0, "Anthropic"}};
  for (const auto& c : cases) {
    wizard().set_cloud_provider_index(c.provider);
    wizard().set_gemini_backend_index(c.backend);
    test::settle();
    // The page is opened on a worker, so the count is taken before the press and the test waits
    // for exactly one more.
    const size_t opened = opener->targets().size();
    press("settings-ai-setup-key-help");
    ASSERT_TRUE(test::wait_until_processed([&] { return opener->targets().size() == opened + 1; }, 5s));
    EXPECT_EQ(opener->targets().back(), provider_page_address(c.key));
  }
}

TEST_F(AiSetupWizardTest, ExitHidesTheWizardWithoutTouchingTheMainWindow) {
  open();
  QPointer<QQuickWindow> window = state().open->window.get();
  // Runs the hooks left for the program's exit without ending the test process.
  flush_deferred_hooks();
  EXPECT_FALSE(state().open.has_value());
  // Unlike cancelling, exit leaves the main window disabled, so it takes no input while the
  // program closes.
  EXPECT_FALSE(main_enabled());
  // The window may already be deleted or only hidden; both count, as long as it is not visible.
  EXPECT_TRUE(window.isNull() || !window->isVisible());
  request_open();
  // Once exit has begun, a late request must not bring up a new wizard.
  EXPECT_FALSE(state().open.has_value());
}

}  // namespace
}  // namespace rararodar
