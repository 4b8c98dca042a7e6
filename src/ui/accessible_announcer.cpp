#include "ui/accessible_announcer.h"

#include <QAccessible>
#include <QQuickItem>

#include <QtQuick/private/qquickitem_p.h>

namespace rararodar {

void AccessibleAnnouncer::name_changed(QObject* element) {
  if (element == nullptr) return;
  QAccessibleEvent event(element, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
  emit announced(element);
}

namespace {

void report_moved(QQuickItem* item) {
  for (QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (QQuickItemPrivate::get(child)->isAccessible) {
      QAccessibleEvent event(child, QAccessible::LocationChanged);
      QAccessible::updateAccessibility(&event);
    }
    report_moved(child);
  }
}

}  // namespace

void AccessibleAnnouncer::content_moved(QQuickItem* content) {
  if (content == nullptr || !QAccessible::isActive()) return;
  report_moved(content);
}

}  // namespace rararodar
