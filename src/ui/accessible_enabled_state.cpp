#include "ui/accessible_enabled_state.h"

#include <QAccessible>
#include <QQuickItem>
#include <QString>

#include <QtQuick/private/qaccessiblequickitem_p.h>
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
};

// Asked from the most derived class up; answers where the toolkit's own factory does, at the element's
// base class, for the elements that take part in accessibility.
QAccessibleInterface* enabled_aware_factory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("QQuickItem") || object == nullptr || !object->isQuickItemType()) return nullptr;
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
