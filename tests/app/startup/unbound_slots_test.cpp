// A start-up that left a callback or a slot empty names it instead of running with the feature unbound.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <string>

#include "app/startup/unbound_slots.h"

namespace rararodar {
namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "unbound_slots_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

bool names(const std::vector<std::string_view>& unbound, std::string_view name) {
  return std::ranges::find(unbound, name) != unbound.end();
}

TEST(UnboundSlots, AnEmptyContextNamesTheCallbacksAndTheMissingParts) {
  application();
  MainWindowProperties properties;
  MainWindow window(&properties);
  const auto unbound = unbound_slots(window, HandlerContext{});
  EXPECT_TRUE(names(unbound, "copy_history_item_requested"));
  EXPECT_TRUE(names(unbound, "context.history"));
  EXPECT_TRUE(names(unbound, "context.place_main_window"));
  EXPECT_FALSE(names(unbound, "load_clipboard_requested"));  // handled by nobody, by the table's word
  const auto failure = unbound_slots_failure(unbound);
  EXPECT_NE(failure.message.find("copy_history_item_requested"), std::string::npos);
  EXPECT_NE(failure.message.find(", context.history"), std::string::npos);
}

}  // namespace
}  // namespace rararodar
