#include "ui/accessible_enabled_state.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace rararodar {
namespace {

// The toolkit's interface of an element, with its disabled state told and its changes announced.
class EnabledAwareQuickItem final : public QAccessibleQuickItem {
 public:
  explicit EnabledAwareQuickItem(QQuickItem* item) : QAccessibleQuickItem(item) {
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
      QAccessible::State changed;
      changed.disabled = true;
      changed.focusable = true;
      QAccessibleStateChangeEvent event(item, changed);
      QAccessible::updateAccessibility(&event);
    });
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickItem::state();
    const auto* item = qobject_cast<const QQuickItem*>(object());
    if (item && !item->isEnabled()) {
      state.disabled = true;
      state.focusable = false;
    }
    return state;
  }

  // A scroll bar is read by the name of the nearest named element around it: the list it scrolls, or the
  // group of a scroll view, where a screen reader would otherwise read an unnamed bar.
  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleQuickItem::text(kind);
    if (kind != QAccessible::Name || !text.isEmpty() || role() != QAccessible::ScrollBar) return text;
    for (QQuickItem* around = item()->parentItem(); around != nullptr; around = around->parentItem()) {
      if (!QQuickItemPrivate::get(around)->isAccessible) continue;
      QAccessibleInterface* named = QAccessible::queryAccessibleInterface(around);
      if (named == nullptr || named->role() == QAccessible::Window) break;
      text = named->text(QAccessible::Name);
      if (!text.isEmpty()) break;
    }
    return text;
  }

  // A list keeps the items of rows it no longer shows, hidden, for the rows it makes next: assistive technology
  // reads the rows shown, never a hidden item that still holds a deleted row's text.
  int childCount() const override {
    return role() == QAccessible::List ? static_cast<int>(shown_children().size()) : QAccessibleQuickItem::childCount();
  }
  QAccessibleInterface* child(int index) const override {
    if (role() != QAccessible::List) return QAccessibleQuickItem::child(index);
    const QList<QQuickItem*> children = shown_children();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index)) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (role() != QAccessible::List) return QAccessibleQuickItem::indexOfChild(child);
    return static_cast<int>(shown_children().indexOf(qobject_cast<QQuickItem*>(child->object())));
  }

 private:
  QList<QQuickItem*> shown_children() const {
    QList<QQuickItem*> children = childItems();
    children.removeIf([](const QQuickItem* child) { return !child->isVisible(); });
    return children;
  }
};

// The toolkit's interface of a window, disabled while its content is (a window that another one's question
// holds back, as the setup wizard holds the main window).
class EnabledAwareQuickWindow final : public QAccessibleQuickWindow {
 public:
  explicit EnabledAwareQuickWindow(QQuickWindow* window) : QAccessibleQuickWindow(window) {
    QQuickItem* content = window->contentItem();
    QObject::connect(content, &QQuickItem::enabledChanged, window, [window] {
      QAccessible::State changed;
      changed.disabled = true;
      QAccessibleStateChangeEvent event(window, changed);
      QAccessible::updateAccessibility(&event);
    });
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleQuickWindow::state();
    const auto* window = qobject_cast<const QQuickWindow*>(object());
    if (window && !window->contentItem()->isEnabled()) state.disabled = true;
    return state;
  }
};

// Asked from the most derived class up; answers where the toolkit's own factory does, at the window's and the
// element's base classes, for the elements that take part in accessibility.
QAccessibleInterface* enabled_aware_factory(const QString& class_name, QObject* object) {
  if (object == nullptr) return nullptr;
  if (class_name == QLatin1String("QQuickWindow")) {
    auto* window = qobject_cast<QQuickWindow*>(object);
    return window != nullptr ? new EnabledAwareQuickWindow(window) : nullptr;
  }
  if (class_name != QLatin1String("QQuickItem") || !object->isQuickItemType()) return nullptr;
  auto* item = static_cast<QQuickItem*>(object);
  if (!QQuickItemPrivate::get(item)->isAccessible) return nullptr;
  return new EnabledAwareQuickItem(item);
}

}  // namespace

void install_accessible_enabled_state() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(enabled_aware_factory);
}

}  // namespace rararodar
