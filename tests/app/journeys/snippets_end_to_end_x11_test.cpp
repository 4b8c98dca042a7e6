// A snippet written in the editor and copied from the list, with the real store in a temporary folder and
// the real clipboard: xclip, as another program, reads what the copy put there.
#include "app/snippets_page/snippet_handlers.h"
#include "app/snippets_page/snippet_window_services.h"
#include "app/wiring/handler_table.h"
#include "clipboard/system_clipboard_port.h"
#include "platform/x11/x11_clipboard_system.h"
#include "support/temp_folder.h"
#include "support/test_handler_context.h"
#include "support/xclip_runner.h"
#include "ui/offscreen_window.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

namespace rararodar {
namespace {

// Drives the snippets page through an offscreen window with simulated clicks and typing, while the
// handlers behind it work on one shared context holding the gate, list, store, clock and copy
// callbacks. Adding and saving a snippet gives a row, and double-clicking that row opens a prompt
// for its input. Accepting the prompt fills the text and publishes it through the port to the X11
// clipboard. The context must be complete before the handlers are installed, and the window active
// before anything is typed.
TEST(SnippetsEndToEnd, SmartSnippetAsksForItsInputAndTheClipboardHoldsTheFilledText) {
  auto clipboard = X11ClipboardSystem::start();
  ASSERT_TRUE(clipboard.has_value()) << describe(clipboard.error());
  // The wait callback returns at once, so a pause the port asks for through it costs the test no
  // time.
  SystemClipboardPort port(**clipboard, ClipboardLimits{}, [](std::chrono::milliseconds) {});

  test::TempFolder folder("snippets-end-to-end");
  auto store = open_snippet_store(folder.path() / "snippets.json");
  ASSERT_TRUE(store.has_value());
  auto context = std::make_shared<SnippetHandlerContext>();
  context->gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context->gate).has_value());
  context->snippets = std::make_shared<SnippetList>("snippet");
  context->store = std::make_shared<SnippetStoreSlot>("snippet store", std::move(*store));
  // A fixed clock makes the expansion of {{DATE}} predictable: these fields give 2026/05/06.
  context->now = [] { return local_moment_from_fields(2026, 5, 6, 7, 8, 9, 0, 0); };
  context->copy.publish = [&](const ClipboardData& content) { return port.publish_clipboard_item(content).has_value(); };
  int hides = 0;
  context->copy.hide_window = [&] { ++hides; };

  test::OffscreenMainWindow main;
  MainWindow& window = main.facade();
  SnippetsPage snippets = window.snippets_page();
  context->window = snippet_window_services(window, nullptr);
  // Texts come back unchanged, so the status checks below compare with the English source strings
  // whatever the locale.
  window.on_localize_text([](const std::string& text) { return text; });
  HandlerContext handlers = test::handler_context();
  handlers.gate = context->gate;
  handlers.snippets = context;
  install_main_window_handlers(window, handlers);
  refresh_snippet_list(*context, snippets);
  window.set_current_page("snippets");
  main.window().requestActivate();
  // Items get active focus only in an active window; without this the focus waits below would time
  // out.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window()));

  // Clicks the item's centre, mapped from its own coordinates to the scene's. A missing item fails
  // the test but leaves only this lambda.
  const auto click = [&](const char* name, bool twice = false) {
    QQuickItem* target = main.item(QString::fromUtf8(name));
    ASSERT_NE(target, nullptr) << name;
    const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    if (twice) QTest::mouseDClick(&main.window(), Qt::LeftButton, {}, at);
    else QTest::mouseClick(&main.window(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
  };

  click("snippet-add");
  // Keys go to the item with the focus, so typing before the title field has it would lose text.
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.item("snippet-title-input") &&
                                           main.item("snippet-title-input")->hasActiveFocus(); }, 2000));
  test::type_text(main.window(), QString::fromUtf8("挨拶"));
  main.item("snippet-content-input")->forceActiveFocus();
  test::type_text(main.window(), QString::fromUtf8("{{INPUT:名前}} {{DATE}}"));
  click("snippet-save");
  EXPECT_EQ(window.get_status_text(), "Snippet saved.");
  ASSERT_EQ(snippets.get_snippet_rows().size(), 1u);
  // The id is not known beforehand; the row's item name is built from it.
  const std::string id = snippets.get_snippet_rows()[0].snippet_id;
  QCoreApplication::processEvents();

  click(("snippet-row-" + id).c_str(), true);
  ASSERT_TRUE(snippets.get_snippet_input_dialog_visible());
  EXPECT_EQ(snippets.get_snippet_input_prompt(), "名前");
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.item("snippet-input-value") &&
                                           main.item("snippet-input-value")->hasActiveFocus(); }, 2000));
  test::type_text(main.window(), QString::fromUtf8("山田"));
  click("snippet-input-accept");
  EXPECT_EQ(window.get_status_text(), "Snippet copied to clipboard.");
  EXPECT_FALSE(snippets.get_snippet_input_dialog_visible());
  EXPECT_EQ(hides, 1) << "a double click pastes, which closes the window";

  // {{INPUT:名前}} became the typed 山田 and {{DATE}} the fixed day, with the space between them kept.
  EXPECT_EQ(test::xclip_paste(), std::optional<std::string>("山田 2026/05/06"));
  // The snippet itself is stored unexpanded.
  EXPECT_EQ(snippets.get_snippet_rows()[0].text, "{{INPUT:名前}} {{DATE}}");
}

}  // namespace
}  // namespace rararodar
