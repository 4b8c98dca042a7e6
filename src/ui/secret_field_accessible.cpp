/*
 * Answers accessibility queries for a key field from the live item, keeping no copy of its state.
 * Queries about the item go through field(), which gives null once the item is destroyed, so its
 * callers check that first.
 */
#include "ui/secret_field_accessible.h"

#include <QQuickWindow>

namespace rararodar {

SecretFieldAccessible::SecretFieldAccessible(QQuickItem* field) : QAccessibleObject(field) {}

QQuickItem* SecretFieldAccessible::field() const { return qobject_cast<QQuickItem*>(object()); }

QAccessibleInterface* SecretFieldAccessible::parent() const {
  QQuickItem* item = field();
  if (!item) return nullptr;
  // An item without a parent item hangs directly under its window in the accessible tree.
  if (QQuickItem* above = item->parentItem()) return QAccessible::queryAccessibleInterface(above);
  return item->window() ? QAccessible::queryAccessibleInterface(item->window()) : nullptr;
}

QAccessibleInterface* SecretFieldAccessible::child(int) const { return nullptr; }
int SecretFieldAccessible::childCount() const { return 0; }
int SecretFieldAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }

QWindow* SecretFieldAccessible::window() const {
  QQuickItem* item = field();
  return item ? item->window() : nullptr;
}

QAccessible::Role SecretFieldAccessible::role() const { return QAccessible::EditableText; }

QAccessible::State SecretFieldAccessible::state() const {
  QAccessible::State state;
  state.passwordEdit = true;
  state.editable = true;
  QQuickItem* item = field();
  if (!item) {
    state.invalid = true;
    return state;
  }
  state.focusable = item->isEnabled();
  state.focused = item->hasActiveFocus();
  state.disabled = !item->isEnabled();
  state.invisible = !item->isVisible();
  return state;
}

QString SecretFieldAccessible::text(QAccessible::Text type) const {
  QQuickItem* item = field();
  // A request for the value ends here too, with an empty string.
  if (!item || type != QAccessible::Name) return {};
  return item->property("placeholderText").toString();
}

void SecretFieldAccessible::setText(QAccessible::Text type, const QString& text) {
  if (type != QAccessible::Value) return;
  if (QQuickItem* item = field()) {
    // Looked up by name at run time: renaming the method on the item still compiles, but the text
    // no longer arrives.
    QMetaObject::invokeMethod(item, "set_value_from_assistive", Q_ARG(QString, text));
  }
}

QRect SecretFieldAccessible::rect() const {
  QQuickItem* item = field();
  if (!item || !item->window()) return {};
  // Scene coordinates start at the window's corner: (10, 20) in a window at (100, 50) becomes
  // (110, 70) on screen.
  const QRectF in_scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  return QRect(item->window()->mapToGlobal(in_scene.topLeft().toPoint()), in_scene.size().toSize());
}

void mask_accessible_value(QQuickItem* field) {
  // The accessibility cache takes ownership of the interface, so nothing else may delete it.
  if (field) QAccessible::registerAccessibleInterface(new SecretFieldAccessible(field));
}

}  // namespace rararodar
