// A custom AI command written in the editor and run on a copied text, with the program's own handlers, the
// real stores in a temporary folder, the real clipboard and a fake Ollama on loopback: the run stops for
// the consent question before anything leaves the machine, and after agreeing the fake's answer is what
// another program (xclip) pastes.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <deque>
#include <thread>

#include "ai/fake_provider_server.h"
#include "ai/provider_ai_service.h"
#include "ai/test_configurations.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/wiring/ai_wiring.h"
#include "app/wiring/handler_context.h"
#include "app/wiring/handler_table.h"
#include "clipboard/system_clipboard_port.h"
#include "platform/x11/x11_clipboard_system.h"
#include "services/clipboard_history_service.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"
#include "support/temp_folder.h"
#include "support/test_handler_context.h"
#include "support/xclip_runner.h"
#include "transform/transformation_registry.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

// The text goes into the JSON unescaped, so it must hold no double quote, backslash or line break;
// the apostrophe in the test's answer is fine.
std::string ollama_answer(std::string_view text) {
  return test::http_answer(200, R"({"model":"llama3","response":")" + std::string(text) + R"(","done":true})");
}

TEST(CustomAiEndToEnd, ASavedCommandAsksForConsentFirstAndThenCopiesTheAnswer) {
  auto clipboard = X11ClipboardSystem::start();
  ASSERT_TRUE(clipboard.has_value()) << describe(clipboard.error());
  // The wait callback returns at once, so a wait the port asks for costs no time. The port refers
  // to the clipboard object above, which must outlive it.
  SystemClipboardPort port(**clipboard, ClipboardLimits{}, [](std::chrono::milliseconds) {});
  test::TempFolder folder("custom-ai-end-to-end");

  test::FakeProviderServer ollama;
  ollama.answer(ollama_answer("the fake's answer"));
  auto lookup = std::make_shared<test::TableHostLookup>();
  // The fake's loopback host is answered from this table, so the test needs no name server.
  lookup->add("127.0.0.1", {{127, 0, 0, 1}});
  NameResolver resolver(lookup);
  // The service gets the address of the resolver, which is therefore declared earlier and
  // destroyed later. The consent file lies in the new temporary folder, so no earlier agreement
  // can let the run through.
  std::shared_ptr<AiService> service = build_ai_service(
      {test::provider_configuration(AiProviderKind::Ollama, ollama.base_url(), "llama3"), std::nullopt},
      folder.path() / "ai-consent.json", AiNetworkAccess{&resolver, nullptr});
  ASSERT_NE(service, nullptr);

  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate).has_value());
  std::deque<std::move_only_function<void()>> ui_queue;
  // Stands in for the program's UI thread: a closure is only queued here, and nothing in it
  // happens until run_ui is called.
  const auto post = [&](std::move_only_function<void()> closure) {
    ui_queue.push_back(std::move(closure));
    return true;
  };
  // Each closure is taken off the queue before it runs, so it may post others; the loop goes on
  // until those have run too.
  const auto run_ui = [&] {
    while (!ui_queue.empty()) {
      auto closure = std::move(ui_queue.front());
      ui_queue.pop_front();
      closure();
    }
  };

  auto registry = create_transformation_registry(0);
  ASSERT_TRUE(registry.has_value());
  std::shared_ptr<TransformationRegistry> shared_registry = std::move(*registry);
  shared_registry->set_ai_transport_available(true);

  // The start-up's pieces, as the program wires them.
  auto consent_slot = std::make_shared<ConsentTargetSlot>();
  HandlerContext context = test::handler_context();
  context.gate = gate;
  // The run below gets its run_definitions from this same context, which is how a command saved in
  // the editor becomes runnable without a restart.
  context.custom_ai = make_custom_ai_command_context(load_macro_definitions_at_start(folder.path() / "settings.json"),
                                                     gate, shared_registry);
  context.ai_consent = std::make_shared<AiConsentContext>();
  context.ai_consent->gate = gate;
  context.ai_consent->service = service;
  // The same slot and service go into the run's consent port below. With separate ones, the
  // question on screen and the run that waits for its answer would not be talking about the same
  // target.
  context.ai_consent->slot = consent_slot;
  context.ai_consent->post_to_ui = post;

  std::shared_ptr<SharedHistory> history = new_shared_history(*open_history_full_store(folder.path() / "history.json"), 100);
  // The port is a local variable, so the shared pointer gets a deleter that does nothing; the port
  // is declared before all its users and outlives them.
  auto shared_port = std::shared_ptr<ClipboardPort>(&port, [](ClipboardPort*) {});
  auto run = std::make_shared<TransformationRunContext>();
  run->gate = gate;
  run->snapshot = std::make_shared<ClipboardSnapshot>("clipboard snapshot");
  run->pinned = std::make_shared<PinnedTransformations>("pinned transformations");
  run->worker_template.registry = shared_registry;
  run->worker_template.runtime_definitions = context.custom_ai->run_definitions;
  run->worker_template.ai_service = service;
  run->worker_template.history_service = std::make_shared<ClipboardHistoryService>(history, shared_port);
  run->worker_template.paste_target = std::make_shared<NamedMutex<std::optional<PasteTarget>>>("paste target");
  run->worker_template.auto_paste_enabled = std::make_shared<std::atomic<bool>>(false);
  run->consent = std::make_shared<SlotConsentTargetPort>(service, consent_slot);
  // Joined at once, so the worker has finished when this returns and its UI closures are waiting
  // in ui_queue. This keeps the order fixed, but a worker that blocked until a UI closure had run
  // would hang the test.
  run->start_thread = [](std::move_only_function<void()> work) {
    std::thread(std::move(work)).join();
    return true;
  };
  run->post_to_ui = post;
  run->wait_for_shown_consent_question = [consent = context.ai_consent](AiConsentDialog shown,
                                                                        std::move_only_function<void()> open) {
    return wait_for_shown_question(shown, consent, std::move(open));
  };

  test::OffscreenMainWindow main;
  MainWindow& window = main.facade();
  // Texts pass through unchanged, so the status can be compared with the untranslated strings
  // below.
  window.on_localize_text([](const std::string& text) { return text; });
  context.main_window = &main.window();
  install_main_window_handlers(window, context);
  install_run_transformation_handler(window, run);
  install_transformation_pin_handler(window, run);
  install_generate_image_handler(window, run);
  window.set_current_page("settings");
  main.window().requestActivate();
  // Items get active focus only in an active window, and the editor steps below depend on it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  QCoreApplication::processEvents();

  // The ASSERT inside leaves only this lambda: a missing control is recorded as a failure, but the
  // test goes on after the click.
  const auto click = [&](const char* name) {
    QQuickItem* target = main.item(QString::fromUtf8(name));
    ASSERT_NE(target, nullptr) << name;
    // A control of the settings page is scrolled to the top of the page first, as a user would.
    if (QQuickItem* page = main.item("settings_page"); page && page->isAncestorOf(target)) {
      QMetaObject::invokeMethod(page, "scroll_to", Q_ARG(QQuickItem*, target));
      QCoreApplication::processEvents();
    }
    // The click point is worked out after the scrolling, since that moves the target: a control
    // 100 by 40 is clicked 50 right of and 20 below its scene corner.
    QTest::mouseClick(&main.window(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    QCoreApplication::processEvents();
  };

  // Written in the editor, opened from the settings page.
  click("custom-ai-add");
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.item("custom-ai-name") &&
                                           main.item("custom-ai-name")->hasActiveFocus(); }, 2000));
  test::type_text(main.window(), QStringLiteral("Echo"));
  main.item("custom-ai-prompt")->forceActiveFocus();
  // {0} marks the place of the copied text, which the request check at the end relies on.
  test::type_text(main.window(), QStringLiteral("Answer to: {0}"));
  click("custom-ai-save");
  EXPECT_FALSE(window.custom_ai_page().get_custom_ai_editor_visible());
  EXPECT_EQ(window.get_status_text(), custom_ai_saved_text);
  ASSERT_EQ(window.custom_ai_page().get_custom_ai_command_rows().size(), 1u);
  // The id is made when the command is saved, so it is read from the row rather than written in
  // the test.
  const std::string id = window.custom_ai_page().get_custom_ai_command_rows()[0].id;

  // Copied by another program, then run as the home list's row runs it.
  ASSERT_TRUE(test::xclip_copy("copied text"));
  // xclip takes the clipboard in the background: read once its text is there.
  std::expected<ClipboardData, std::string> copied = std::unexpected(std::string("not read"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    copied = port.read_clipboard_item();
    return copied && copied->text() == std::optional<std::string>("copied text");
  }, 5000)) << (copied ? "another text" : copied.error());
  *run->snapshot->lock() = *copied;
  window.set_current_page("home");
  // The worker runs and ends within this call; the consent question appears only when run_ui runs
  // what it posted.
  window.home_page().invoke_run_transformation_requested(id, "", true);
  run_ui();
  QCoreApplication::processEvents();

  ASSERT_TRUE(window.ai_consent_dialog().get_ai_consent_dialog_visible());
  EXPECT_EQ(ollama.connections(), 0) << "nothing leaves the machine before the consent";
  EXPECT_NE(window.ai_consent_dialog().get_ai_consent_binding_summary().find("Model: llama3"), std::string::npos);
  // The dialog remembers which command was stopped, so that agreeing can go on with it.
  EXPECT_EQ(window.ai_consent_dialog().get_ai_consent_pending_transformation_id(), id);
  ASSERT_NE(main.item("ai-consent-dialog"), nullptr);
  // The stopped run must also leave the clipboard as it was.
  EXPECT_EQ(test::xclip_paste(), std::optional<std::string>("copied text"));

  // Agreeing starts the pending run again without a second request from the home page; run_ui then
  // delivers its result.
  click("ai-consent-confirm");
  run_ui();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.ai_consent_dialog().get_ai_consent_dialog_visible());
  EXPECT_TRUE(window.ai_consent_dialog().get_ai_consent_granted());
  EXPECT_EQ(window.get_status_text(), "Transformation completed and copied.");
  // Exactly one request in the whole test: the stopped run sent none and the agreed one is not
  // sent twice.
  ASSERT_EQ(ollama.requests().size(), 1u);
  // The prompt "Answer to: {0}" with "copied text" put in for {0}.
  EXPECT_NE(ollama.requests()[0].find("Answer to: copied text"), std::string::npos);
  EXPECT_EQ(test::xclip_paste(), std::optional<std::string>("the fake's answer"));
}

}  // namespace
}  // namespace rararodar
