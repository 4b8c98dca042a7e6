#include "ui/accessible_announcer.h"

#include <QAccessible>

namespace rararodar {

void AccessibleAnnouncer::name_changed(QObject* element) {
  if (element == nullptr) return;
  QAccessibleEvent event(element, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
  emit announced(element);
}

}  // namespace rararodar
