// The real program on the display, set up while it runs: an AI provider chosen on the settings page is
// asked and agreed to at once (the Smart Actions consent is saved, an AI transformation reaches the
// provider); the advanced macro mode turned on there lets a fetching macro be approved and reach its
// destination, and a restart finds the mode as the file keeps it. A consent agreed to again saves the Smart
// Actions switch off, and no copy is sent until it is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ai/fake_provider_server.h"
#include "app/journeys/settings_journey.h"
#include "macro/definitions/native_macro_store.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

std::string request_path(const std::string& request) {
  const auto start = request.find(' ');
  const auto end = request.find(' ', start + 1);
  return start == std::string::npos || end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
}

class ConsentJourney : public SettingsJourney {
 protected:
  // Types `server`'s address as the Ollama Base URL and waits until it is saved and its model list was
  // asked for; the page's Tab stops are settled a moment after that list is shown. Call inside
  // ASSERT_NO_FATAL_FAILURE.
  void set_ollama_endpoint(const test::FakeProviderServer& server) {
    ASSERT_NO_FATAL_FAILURE(click_control("settings-ollama-endpoint"));
    press("ctrl+a");
    (void)run({"xdotool", "type", "--delay", "20", server.base_url()});
    ASSERT_TRUE(wait_for([&] { return setting_is("OllamaBaseUrl", server.base_url()); }))
        << "the endpoint was not saved: " << shot("ai-endpoint-not-saved.png");
    ASSERT_TRUE(wait_for([&] {
      const auto requests = server.requests();
      return std::ranges::any_of(requests, [](const std::string& r) { return request_path(r) == "/api/tags"; });
    }));
    std::this_thread::sleep_for(1500ms);
  }
  // Ticks the Smart Actions consent box and agrees to its question (shot as `name`.png) until the file
  // keeps the consent. Call inside ASSERT_NO_FATAL_FAILURE.
  void agree_to_smart_actions(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(click_control("settings-ai-smart-actions-consent"));
    ASSERT_TRUE(settled_control("ai-consent-confirm", 20s)) << "no question: " << shot(name + "-none.png").string();
    shot(name + ".png");
    ASSERT_NO_FATAL_FAILURE(click_dialog_confirm(360, 150));
    ASSERT_TRUE(wait_for([&] { return setting_is("SmartActionsDataTransmissionConsent", true); }))
        << "the Smart Actions consent was not saved: " << shot(name + "-after.png");
  }
  // A settings file that lists one destination macros may fetch from without being asked.
  void allow_destination(const std::string& pattern) {
    std::filesystem::create_directories(data());
    std::filesystem::permissions(data(), std::filesystem::perms::owner_all);
    const nlohmann::json destination = {
        {"Name", "loopback"}, {"UrlPattern", pattern}, {"AllowedMethods", {"GET"}}, {"SkipConfirmation", true}};
    std::ofstream(data() / "settings.json") << nlohmann::json{{"ApprovedNetworkPolicies", {destination}}}.dump();
  }
  // The program over a listed loopback destination and a macro "Zebra Fetch" that fetches from `server`
  // (which answers "fetched 1", "fetched 2", ...), with the advanced mode turned on from the settings page
  // and "anything" copied. Call inside ASSERT_NO_FATAL_FAILURE.
  void start_with_advanced_mode_and_a_fetch_macro(test::FakeProviderServer& server) {
    server.respond_with(
        [this](const std::string&) { return test::http_answer(200, "fetched " + std::to_string(++served_)); });
    allow_destination(server.base_url() + "/*");
    {
      auto store = NativeMacroStore::load(data());
      ASSERT_TRUE(store);
      ASSERT_TRUE(store->add({"zebra-fetch", "Zebra Fetch", "", "return net.fetch('" + server.base_url() + "/items')",
                              {"Text"}, "Text", true}));
    }
    ASSERT_NO_FATAL_FAILURE(start_and_show());
    ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());
    ASSERT_NO_FATAL_FAILURE(copy_and_wait("anything"));
  }

  std::atomic<int> served_ = 0;
};

// A fresh home: no provider is usable at start. Ollama on a fake server is set on the settings page; the
// Smart Actions consent is agreed to and saved, and an AI transformation's consent lets its request
// reach the fake, all without a restart; after one the consent still stands.
TEST_F(ConsentJourney, AProviderSetUpWhileRunningIsAgreedToAndReceivesTheRequest) {
  test::FakeProviderServer ollama;
  ollama.respond_with([](const std::string& request) {
    if (request_path(request) == "/api/tags") {
      return test::http_answer(200, R"({"models":[{"name":"llama3","model":"llama3"}]})");
    }
    return test::http_answer(200, R"({"model":"llama3","response":"the fake's summary","done":true})");
  });
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  // A loaded machine may still be building the page when the first keys arrive: the way in is tried
  // again from the palette until the file shows the choice.
  bool chosen = false;
  for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
    if (attempt > 0) {
      shot("ai-provider-attempt-" + std::to_string(attempt) + ".png");
      press("Escape");  // a choice left open; with none the window hides and the hotkey shows it again
      (void)wait_for([&] { return !window_shown(); }, 3s);
      if (!window_shown()) press("ctrl+shift+v");
      ASSERT_TRUE(wait_for([&] { return window_shown(); }));
    }
    open_settings_showing("settings-ai-provider");
    ASSERT_NO_FATAL_FAILURE(click_control("settings-ai-provider"));  // opens the text provider's choice
    std::this_thread::sleep_for(600ms);
    for (int i = 0; i < 3; ++i) press("Down");  // Gemini, OpenAI, Anthropic, Ollama
    press("Return");
    chosen = wait_for([&] { return setting_is("SelectedAIProvider", "Ollama"); }, 20s);
  }
  ASSERT_TRUE(chosen) << "the provider was not saved: " << shot("ai-provider-not-saved.png");

  ASSERT_NO_FATAL_FAILURE(set_ollama_endpoint(ollama));

  // Smart Actions: the box asks, the question names the fake, and agreeing saves the consent.
  ASSERT_NO_FATAL_FAILURE(agree_to_smart_actions("ai-consent-smart-actions"));
  EXPECT_NE(settings_file().value("SmartActionsConsentIdentity", ""), "");
  shot("ai-consent-smart-actions-saved.png");

  // An AI transformation on a copied text: the question, the agreement, and the request at the fake.
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("a text to be summarized"));
  const auto question_shown = [&] {
    const auto confirm = control_rect("ai-consent-confirm");
    return confirm && confirm->visible;
  };
  for (int attempt = 0; attempt < 3 && !question_shown(); ++attempt) {
    if (attempt > 0) come_back();
    palette("要約");
    (void)wait_for(question_shown, 10s);
  }
  const auto generations = [&] {
    const auto requests = ollama.requests();
    return std::ranges::count_if(requests, [](const std::string& r) { return request_path(r) == "/api/generate"; });
  };
  EXPECT_EQ(generations(), 0) << "nothing is sent before the consent";
  shot("ai-consent-transformation.png");
  ASSERT_NO_FATAL_FAILURE(click_dialog_confirm(360, 150));
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("the fake's summary"); }, 20s))
      << test::xclip_paste().value_or("<nothing>") << " " << shot("ai-consent-transformation-after.png");
  ASSERT_EQ(generations(), 1);
  const auto requests = ollama.requests();
  const auto sent = std::ranges::find_if(requests, [](const std::string& r) { return request_path(r) == "/api/generate"; });
  EXPECT_NE(sent->find("a text to be summarized"), std::string::npos);

  // A restart finds the consent as the file and the consent record keep it: the box ticked, the switch free.
  stop_child(program_);
  program_ = -1;
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  open_settings_showing("settings-ai-smart-actions-enabled");
  const auto consent_box = control_rect("settings-ai-smart-actions-consent");
  const auto smart_switch = control_rect("settings-ai-smart-actions-enabled");
  ASSERT_TRUE(consent_box && smart_switch) << shot("ai-consent-restart.png");
  shot("ai-consent-restart.png");
  EXPECT_EQ(consent_box->checked, std::optional<bool>(true)) << "the consent box is unticked after a restart";
  EXPECT_TRUE(smart_switch->enabled) << "the Smart Actions switch is locked after a restart";
  EXPECT_EQ(smart_switch->checked, std::optional<bool>(false));
}

// Smart Actions on and sending, then the Base URL changed (the consent no longer fits) and agreed to again:
// the agreement saves the switch off, so a copy sends nothing to either server until the switch is turned
// on once more.
TEST_F(ConsentJourney, AConsentAgreedToAgainSendsNothingUntilTheSwitchIsOn) {
  test::FakeProviderServer first, second;
  first.respond_with(test::llama3_answering(R"({"transformationId":"text.case.upper","reason":"r","confidence":0.9})"));
  second.respond_with(test::llama3_answering(R"({"transformationId":"text.case.upper","reason":"r","confidence":0.9})"));
  std::filesystem::create_directories(data());
  std::filesystem::permissions(data(), std::filesystem::perms::owner_all);
  std::ofstream(data() / "settings.json") << R"({"SelectedAIProvider": "Ollama", "OllamaModelId": "llama3", )"
                                          << R"("OllamaBaseUrl": ")" << first.base_url() << R"("})";
  // The generation requests that carry `text`, at both servers.
  const auto sent = [&](const std::string& text) {
    long count = 0;
    for (const auto* server : {&first, &second}) {
      const auto requests = server->requests();
      count += std::ranges::count_if(requests, [&](const std::string& r) {
        return request_path(r) == "/api/generate" && r.find(text) != std::string::npos;
      });
    }
    return count;
  };
  const auto switch_on = [&](const std::string& shot_name) {
    ASSERT_NO_FATAL_FAILURE(click_control("settings-ai-smart-actions-enabled"));
    ASSERT_TRUE(wait_for([&] { return setting_is("SmartActionsEnabled", true); }))
        << "the switch was not saved on: " << shot(shot_name);
  };

  ASSERT_NO_FATAL_FAILURE(start_and_show());
  open_settings_showing("settings-ai-smart-actions-consent");
  ASSERT_NO_FATAL_FAILURE(agree_to_smart_actions("smart-renewal-first-consent"));
  ASSERT_NO_FATAL_FAILURE(switch_on("smart-renewal-first-switch.png"));
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("copied while switched on"));
  ASSERT_TRUE(wait_for([&] { return sent("copied while switched on") == 1; }, 20s))
      << "Smart Actions sent nothing while on: " << shot("smart-renewal-not-sent.png");

  const std::string first_binding = settings_file().value("SmartActionsConsentIdentity", "");
  ASSERT_NO_FATAL_FAILURE(set_ollama_endpoint(second));
  ASSERT_NO_FATAL_FAILURE(agree_to_smart_actions("smart-renewal-second-consent"));
  ASSERT_TRUE(wait_for([&] {
    const auto file = settings_file();
    return file.value("SmartActionsConsentIdentity", first_binding) != first_binding &&
           file.value("SmartActionsEnabled", true) == false;
  })) << "the renewed consent did not save the switch off: " << settings_file().dump();
  shot("smart-renewal-agreed-again.png");

  ASSERT_NO_FATAL_FAILURE(copy_and_wait("copied after the renewal"));
  std::this_thread::sleep_for(3s);  // a request would have left at once
  EXPECT_EQ(sent("copied after the renewal"), 0) << "a copy was sent with the switch off";

  // On again: the next copy reaches the new server, and the one before still never did.
  ASSERT_NO_FATAL_FAILURE(switch_on("smart-renewal-second-switch.png"));
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("copied when on again"));
  EXPECT_TRUE(wait_for([&] { return sent("copied when on again") == 1; }, 20s))
      << "Smart Actions sent nothing when on again: " << shot("smart-renewal-on-again.png");
  EXPECT_EQ(sent("copied after the renewal"), 0);
}

// Advanced mode turned on in the running program: a macro that fetches from a listed loopback
// destination asks for its first-run approval, and once approved its request reaches the server. After a
// restart the page offers to turn the mode off, as the file says it is on, and the approval still holds.
TEST_F(ConsentJourney, AdvancedModeTurnedOnLetsAnApprovedFetchThroughAndSurvivesARestart) {
  test::FakeProviderServer server;
  ASSERT_NO_FATAL_FAILURE(start_with_advanced_mode_and_a_fetch_macro(server));

  // The macro from the palette: the first-run approval, then the fetch.
  palette("Zebra");
  ASSERT_TRUE(settled_control("macro-definition-approval-confirm", 20s))
      << "no approval: " << shot("no-approval.png").string();
  EXPECT_EQ(server.connections(), 0) << "nothing is fetched before the approval";
  shot("advanced-approval.png");
  ASSERT_NO_FATAL_FAILURE(click_dialog_confirm(340, 180));
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("fetched 1"); }, 20s))
      << test::xclip_paste().value_or("<nothing>") << " " << shot("advanced-approval-after.png");
  EXPECT_EQ(server.connections(), 1);

  // A restart: the mode is on as the file says, and the approved macro fetches without asking again.
  stop_child(program_);
  program_ = -1;
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("again"));
  palette("Zebra");
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("fetched 2"); }, 20s))
      << test::xclip_paste().value_or("<nothing>") << " " << shot("advanced-restart-run.png");
  open_settings_showing("settings-advanced-macro-toggle");
  ASSERT_NO_FATAL_FAILURE(click_control("settings-advanced-macro-toggle"));
  shot("advanced-restart-page.png");
  std::string box;
  EXPECT_TRUE(wait_for([&] { return !(box = visible_window("上級者モードの無効化")).empty(); }))
      << "after a restart the page does not show the mode on: " << shot("advanced-restart-no-warning.png");
  if (!box.empty()) {
    (void)run({"xdotool", "windowactivate", "--sync", box});
    press("Escape");
  }
  EXPECT_TRUE(setting_is("AdvancedMacroProcessExecutionEnabled", true));
}

// The approval question is answered from the keyboard alone: its keys are its own from the start, Tab
// stays between its two buttons, and Escape cancels it without hiding the window.
TEST_F(ConsentJourney, TheMacroApprovalIsAnsweredWithTheKeyboard) {
  test::FakeProviderServer server;
  ASSERT_NO_FATAL_FAILURE(start_with_advanced_mode_and_a_fetch_macro(server));

  palette("Zebra");
  ASSERT_TRUE(wait_for([&] { return shown("macro-definition-approval-dialog"); })) << shot("approval-keys-none.png");
  press("Escape");
  EXPECT_TRUE(wait_for([&] { return !shown("macro-definition-approval-dialog"); })) << "Escape left the question open";
  EXPECT_TRUE(window_shown()) << "Escape hid the window";
  EXPECT_EQ(server.connections(), 0);

  palette("Zebra");
  ASSERT_TRUE(wait_for([&] { return shown("macro-definition-approval-dialog"); }));
  // From "キャンセル" round both buttons and on to "この定義を承認".
  press("Tab");
  press("Tab");
  press("shift+Tab");
  press("shift+Tab");
  press("Tab");
  shot("approval-keys-approve-focused.png");
  press("Return");
  EXPECT_TRUE(wait_for([] { return test::xclip_paste() == std::optional<std::string>("fetched 1"); }, 20s))
      << test::xclip_paste().value_or("<nothing>") << " " << shot("approval-keys-after.png");
  EXPECT_FALSE(shown("macro-definition-approval-dialog"));
}

// A fetch that fails says why on the status line: a listed server that answers in HTTP/1.0 is refused, and
// a host that is not listed is never reached. The clipboard keeps what was copied.
TEST_F(ConsentJourney, AFailedFetchSaysWhyOnTheStatusLine) {
  test::FakeProviderServer old_server;
  old_server.respond_with([](const std::string&) {
    return std::string("HTTP/1.0 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nold");
  });
  allow_destination(old_server.base_url() + "/*");
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"old-fetch", "Oldserver Fetch", "", "return net.fetch('" + old_server.base_url() + "/page')",
                            {"Text"}, "Text", true}));
    ASSERT_TRUE(store->add({"far-fetch", "Faraway Fetch", "", "return net.fetch('https://unlisted.example.test/page')",
                            {"Text"}, "Text", true}));
  }
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(turn_advanced_mode_on());

  struct Case {
    std::string query, says, shot;
  };
  const Case cases[] = {
      {"Oldserver", "HTTP/1.1 の応答だけを受け付け", "fetch-http10-refused.png"},
      {"Faraway", "「許可済み通信先」に追加してください", "fetch-unlisted-refused.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ASSERT_NO_FATAL_FAILURE(copy_and_wait("copied " + c.query));
    palette(c.query);
    ASSERT_TRUE(settled_control("macro-definition-approval-confirm", 20s)) << "no approval";
    ASSERT_NO_FATAL_FAILURE(click_dialog_confirm(340, 180));  // the first-run approval
    EXPECT_TRUE(wait_for([&] { return control_text("notification_message").find(c.says) != std::string::npos; }, 20s))
        << control_text("notification_message") << " " << shot(c.shot + ".failed.png");
    shot(c.shot);
    EXPECT_EQ(test::xclip_paste().value_or("<nothing>"), "copied " + c.query);
  }
  EXPECT_EQ(old_server.connections(), 1) << "the listed server was asked once";
}

}  // namespace
}  // namespace rararodar
