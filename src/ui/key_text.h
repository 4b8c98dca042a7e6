#pragma once

#include <QString>
#include <Qt>

namespace rararodar {

// Key texts as every key table of the UI sees them: printable keys give their character (Shift applied),
// special keys a fixed code; the navigation keys use private-use code points so that no typed character
// can be mistaken for them.
namespace key_text {
inline const QString escape = QStringLiteral("\u001b");
inline const QString enter = QStringLiteral("\n");
inline const QString tab = QStringLiteral("\t");
inline const QString backspace = QStringLiteral("\u0008");
inline const QString del = QStringLiteral("\u007f");
inline const QString up = QString(QChar(0xF700));
inline const QString down = QString(QChar(0xF701));
inline const QString left = QString(QChar(0xF702));
inline const QString right = QString(QChar(0xF703));
inline const QString home = QString(QChar(0xF729));
inline const QString end = QString(QChar(0xF72B));
inline const QString page_up = QString(QChar(0xF72C));
inline const QString page_down = QString(QChar(0xF72D));
}  // namespace key_text

// One key press after normalising: the text and the modifiers, with auto-repeat kept as a flag so that
// a held key is offered again to every table.
struct NormalizedKey {
  QString text;
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
  bool repeat = false;
};

// `event_text` is what the toolkit reports; with Ctrl held it is a control character (or empty), so
// letters and digits are rebuilt from the key code, upper case when Shift is held.
NormalizedKey normalize_key(int key, Qt::KeyboardModifiers modifiers, const QString& event_text, bool auto_repeat);

}  // namespace rararodar
