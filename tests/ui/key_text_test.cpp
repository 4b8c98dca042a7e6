// The key normaliser: what every key table of the UI compares against.
#include <gtest/gtest.h>

#include "ui/key_text.h"

namespace rararodar {
namespace {

TEST(KeyText, NormalizesToolkitKeyEvents) {
  struct Case {
    const char* description;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString event_text;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"Return", Qt::Key_Return, {}, QStringLiteral("\r"), key_text::enter},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), key_text::enter},
      {"Escape", Qt::Key_Escape, {}, QStringLiteral("\u001b"), key_text::escape},
      {"Delete", Qt::Key_Delete, {}, QStringLiteral("\u007f"), key_text::del},
      {"Up has a private code", Qt::Key_Up, {}, QString(), QString(QChar(0xF700))},
      {"Down", Qt::Key_Down, {}, QString(), QString(QChar(0xF701))},
      {"Home", Qt::Key_Home, {}, QString(), QString(QChar(0xF729))},
      {"End", Qt::Key_End, {}, QString(), QString(QChar(0xF72B))},
      {"letter", Qt::Key_C, {}, QStringLiteral("c"), QStringLiteral("c")},
      {"Ctrl+C from X11 (control character)", Qt::Key_C, Qt::ControlModifier, QStringLiteral("\u0003"),
       QStringLiteral("c")},
      {"Ctrl+C with no text", Qt::Key_C, Qt::ControlModifier, QString(), QStringLiteral("c")},
      {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\u0003"),
       QStringLiteral("C")},
      {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, QString(), QStringLiteral("1")},
      {"Shift+/ gives ?", Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?"), QStringLiteral("?")},
      {"Space", Qt::Key_Space, {}, QStringLiteral(" "), QStringLiteral(" ")},
      {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, QStringLiteral("\u0000"), QStringLiteral(" ")},
      {"non-Latin text", Qt::Key_unknown, {}, QString::fromUtf8("あ"), QString::fromUtf8("あ")},
      {"a lone modifier has no text", Qt::Key_Shift, Qt::ShiftModifier, QString(), QString()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    EXPECT_EQ(normalize_key(test.key, test.modifiers, test.event_text, false).text, test.expected);
  }
}

TEST(KeyText, KeepsModifiersAndOffersRepeatsAgain) {
  const NormalizedKey key =
      normalize_key(Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, QStringLiteral("\r"), true);
  EXPECT_EQ(key.text, key_text::enter);
  EXPECT_TRUE(key.control);
  EXPECT_FALSE(key.shift);
  EXPECT_TRUE(key.alt);
  EXPECT_TRUE(key.meta);
  EXPECT_TRUE(key.repeat);
  EXPECT_TRUE(normalize_key(Qt::Key_Backtab, {}, QString(), false).shift);
}

}  // namespace
}  // namespace rararodar
