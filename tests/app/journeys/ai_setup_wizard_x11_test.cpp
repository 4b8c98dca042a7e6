// The AI setup wizard on a real X server with a window manager: it gets its native window, becomes the
// active window with the focus on its cancel button, and Escape gives the main window back.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "app/ai_settings/ai_settings_apply.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/startup/startup_settings_file.h"
#include "app/wiring/handler_table.h"
#include "platform/x11/x11_desktop_windows.h"
#include "support/temp_folder.h"
#include "support/test_handler_context.h"
#include "support/window_manager.h"
#include "ui/main_window_loader.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// Turns the Qt event loop by hand between checks, because no exec() runs in this test: exposure,
// activation and focus changes reach the windows only while processEvents() runs. The last call
// after the deadline gives the condition one more chance, so even a limit of zero checks it once.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    QGuiApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

TEST(AiSetupWizardX11, OpensActiveOverTheMainWindowAndEscapeGivesItBack) {
  // QGuiApplication picks its platform plugin while it is constructed, so this has to come first;
  // it also overrides a value inherited from the shell.
  qputenv("QT_QPA_PLATFORM", "xcb");
  // The application keeps references to argc and argv, so all three variables must outlive it.
  int argc = 1;
  char name[] = "app_ai_setup_wizard_x11_tests";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);

  auto desktop = X11DesktopWindows::open();
  ASSERT_TRUE(desktop);
  test::WindowManager window_manager([&] { return desktop->has_window_manager(); });
  ASSERT_TRUE(window_manager.ready());

  {
    // The inner scope destroys the context, the windows and the engine while the application, the
    // desktop connection and the window manager still exist.
    test::TempFolder root{"ai-setup-wizard-x11"};
    const auto path = root.path() / "settings.json";
    std::ofstream(path) << "{}";
    auto opened = open_startup_settings({path, false}, path);
    ASSERT_TRUE(opened);

    // The engine and the provider are captured by reference in new_wizard below, so they are
    // declared before the windows and the context and outlive them.
    QQmlEngine engine;
    FixedColorSchemeProvider provider(SystemColorScheme::light);
    auto main = load_main_window(engine, provider);
    ASSERT_TRUE(main);
    main->window->resize(800, 600);
    main->window->show();
    ASSERT_TRUE(wait_for([&] { return main->window->isExposed(); }));

    HandlerContext context = test::handler_context();
    context.main_window = main->window.get();
    context.gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*context.gate));
    context.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", opened->view.store);
    auto ai = std::make_shared<AiSettingsContext>();
    ai->slot = std::make_shared<AiRuntimeSlot>(nullptr, 1000);
    ai->wizard = std::make_shared<AiSetupWizardState>();
    ai->wizard->new_wizard = [&] { return load_ai_setup_wizard(engine, provider); };
    context.ai_settings = ai;
    install_open_ai_setup_wizard_handler(main->facade, ai_settings_parts(context));

    // The direct connection runs the handler inside this call, so the next line can look for the
    // open wizard without waiting. A misspelt method name makes invokeMethod return false and
    // fails here.
    ASSERT_TRUE(QMetaObject::invokeMethod(main->facade.ai_settings_page().properties(),
                                          "raise_open_ai_setup_wizard_requested", Qt::DirectConnection));
    ASSERT_TRUE(ai->wizard->open.has_value());
    QQuickWindow* wizard = ai->wizard->open->window.get();
    EXPECT_EQ(wizard->transientParent(), main->window.get());
    EXPECT_FALSE(main->window->contentItem()->isEnabled());
    // Kept as a number because the window is looked up again after Escape, when the wizard pointer
    // must no longer be used. X11 window ids fit in 32 bits, so the cast loses nothing.
    const auto ours = static_cast<std::uint32_t>(wizard->winId());
    EXPECT_TRUE(wait_for([&] { return desktop->active_window() == ours; }));
    auto* cancel = wizard->findChild<QQuickItem*>(QStringLiteral("settings-ai-setup-cancel"));
    ASSERT_NE(cancel, nullptr);
    // isAncestorOf is false for the item itself, so this expects the focus on an item inside the
    // cancel button.
    EXPECT_TRUE(wait_for([&] { return wizard->activeFocusItem() && cancel->isAncestorOf(wizard->activeFocusItem()); }));

    // The key goes straight to the window and is handled before the call returns, so the state is
    // checked at once; the unmapping passes through the X server and has to be waited for.
    QTest::keyClick(wizard, Qt::Key_Escape);
    EXPECT_FALSE(ai->wizard->open.has_value());
    EXPECT_TRUE(main->window->contentItem()->isEnabled());
    EXPECT_TRUE(wait_for([&] { return !desktop->is_mapped(ours); }));
  }
}

}  // namespace
}  // namespace rararodar
