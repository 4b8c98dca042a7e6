#include "ui/key_text.h"

namespace rararodar {
namespace {

QString special_key_text(int key) {
  switch (key) {
    case Qt::Key_Escape: return key_text::escape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key_text::enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return key_text::tab;
    case Qt::Key_Backspace: return key_text::backspace;
    case Qt::Key_Delete: return key_text::del;
    case Qt::Key_Up: return key_text::up;
    case Qt::Key_Down: return key_text::down;
    case Qt::Key_Left: return key_text::left;
    case Qt::Key_Right: return key_text::right;
    case Qt::Key_Home: return key_text::home;
    case Qt::Key_End: return key_text::end;
    case Qt::Key_PageUp: return key_text::page_up;
    case Qt::Key_PageDown: return key_text::page_down;
    default: return {};
  }
}

bool has_control_character(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  }
  return false;
}

}  // namespace

NormalizedKey normalize_key(int key, Qt::KeyboardModifiers modifiers, const QString& event_text, bool auto_repeat) {
  NormalizedKey normalized;
  normalized.control = modifiers.testFlag(Qt::ControlModifier);
  normalized.shift = modifiers.testFlag(Qt::ShiftModifier) || key == Qt::Key_Backtab;
  normalized.alt = modifiers.testFlag(Qt::AltModifier);
  normalized.meta = modifiers.testFlag(Qt::MetaModifier);
  normalized.repeat = auto_repeat;

  if (QString special = special_key_text(key); !special.isEmpty()) {
    normalized.text = special;
    return normalized;
  }
  const bool printable_code = key >= 0x20 && key <= 0x7e;
  if (printable_code && (event_text.isEmpty() || has_control_character(event_text))) {
    // Qt reports printable keys by their upper-case code; the produced character follows Shift.
    const QChar c(key);
    normalized.text = normalized.shift ? QString(c.toUpper()) : QString(c.toLower());
    return normalized;
  }
  normalized.text = has_control_character(event_text) ? QString() : event_text;
  return normalized;
}

}  // namespace rararodar
