// The change reaction mechanism on its own, and the value mappings of the main window's reactions.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "ui/change_reaction.h"
#include "ui/main_window_reaction_rules.h"

namespace rararodar {
namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "ui_change_reaction_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

struct InstalledReaction {
  explicit InstalledReaction(const QVariant& initial) {
    application();
    reaction.set_watched(initial);
    reaction.componentComplete();
  }
  ChangeReaction reaction;
  QSignalSpy runs{&reaction, &ChangeReaction::reacted};
};

TEST(ChangeReaction, TheInitialValueNeverTriggers) {
  InstalledReaction installed(QStringLiteral("home"));
  QCoreApplication::processEvents();
  EXPECT_EQ(installed.runs.count(), 0);
  installed.reaction.set_watched(QStringLiteral("home"));  // written, not changed
  QCoreApplication::processEvents();
  EXPECT_EQ(installed.runs.count(), 0);
}

TEST(ChangeReaction, ABurstRunsOnceWithTheLatestValueAfterTheEvent) {
  InstalledReaction installed(QStringLiteral("a"));
  installed.reaction.set_watched(QStringLiteral("b"));
  installed.reaction.set_watched(QStringLiteral("c"));
  installed.reaction.set_watched(QStringLiteral("d"));
  EXPECT_EQ(installed.runs.count(), 0) << "ran inside the write";
  QCoreApplication::processEvents();
  ASSERT_EQ(installed.runs.count(), 1);
  EXPECT_EQ(installed.runs.at(0).at(0).toString(), QStringLiteral("d"));
}

TEST(ChangeReaction, AChangeUndoneBeforeEvaluationDoesNotRun) {
  InstalledReaction installed(3);
  installed.reaction.set_watched(5);
  installed.reaction.set_watched(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(installed.runs.count(), 0);
  // Numbers compare by value whatever their type.
  installed.reaction.set_watched(3.0);
  QCoreApplication::processEvents();
  EXPECT_EQ(installed.runs.count(), 0);
  installed.reaction.set_watched(4);
  QCoreApplication::processEvents();
  EXPECT_EQ(installed.runs.count(), 1);
}

TEST(ChangeReaction, AHandlerWriteIsEvaluatedInALaterTurnNotNested) {
  application();
  ChangeReaction first;
  ChangeReaction second;
  first.componentComplete();
  second.componentComplete();
  std::vector<std::string> order;
  QObject::connect(&first, &ChangeReaction::reacted, [&](const QVariant& value) {
    order.push_back("first " + value.toString().toStdString());
    second.set_watched(value);
    order.push_back("first done");
  });
  QObject::connect(&second, &ChangeReaction::reacted,
                   [&](const QVariant& value) { order.push_back("second " + value.toString().toStdString()); });
  first.set_watched(QStringLiteral("x"));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"first x", "first done", "second x"}));
}

TEST(ChangeReaction, AReactionDestroyedWhileQueuedNeverRuns) {
  application();
  int runs = 0;
  {
    ChangeReaction reaction;
    reaction.componentComplete();
    QObject::connect(&reaction, &ChangeReaction::reacted, [&] { ++runs; });
    reaction.set_watched(true);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);
}

TEST(MainWindowReactionRules, MapTextsExactly) {
  EXPECT_EQ(palette_scheme_for_theme_mode("Dark"), 1);
  EXPECT_EQ(palette_scheme_for_theme_mode("Light"), 2);
  EXPECT_EQ(palette_scheme_for_theme_mode("dark"), 0);
  EXPECT_EQ(palette_scheme_for_theme_mode("System"), 0);
  // The theme selector numbers the other way round.
  EXPECT_EQ(theme_index_for_name("Dark"), 2);
  EXPECT_EQ(theme_index_for_name("Light"), 1);
  EXPECT_EQ(theme_index_for_name("System"), 0);
  EXPECT_EQ(text_provider_index_for_name("OpenAI"), 1);
  EXPECT_EQ(text_provider_index_for_name("Anthropic"), 2);
  EXPECT_EQ(text_provider_index_for_name("Ollama"), 3);
  EXPECT_EQ(text_provider_index_for_name("Gemini"), 0);
  EXPECT_EQ(text_provider_index_for_name("openai"), 0);
  EXPECT_EQ(text_provider_index_for_name(""), 0);
}

TEST(MainWindowReactionRules, NotificationsGenerationsAndFocusTargets) {
  EXPECT_TRUE(status_text_shows_notification("Snippet saved."));
  EXPECT_FALSE(status_text_shows_notification(""));
  EXPECT_FALSE(status_text_shows_notification(QString::fromUtf8("メニューから操作を選んでください。")));
  EXPECT_FALSE(status_text_shows_notification(QString::fromUtf8("変換またはスマート定型文を選んでください。")));
  EXPECT_EQ(next_authoring_generation(0), 1);
  EXPECT_EQ(next_authoring_generation(2147483646), 2147483647);
  EXPECT_EQ(next_authoring_generation(2147483647), 2147483647);
  EXPECT_EQ(settings_focus_target_after_editor("macro", "m-1"), QStringLiteral("macro-edit-m-1"));
  EXPECT_EQ(settings_focus_target_after_editor("macro", ""), QStringLiteral("macro-add"));
  EXPECT_EQ(settings_focus_target_after_editor("custom-ai", "c"), QStringLiteral("custom-ai-edit-c"));
}

}  // namespace
}  // namespace rararodar
