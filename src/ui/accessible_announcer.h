#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// Qt 6.4 has no live regions: an element whose text must be read out when it changes (the status
// line) raises a name-changed event itself, and screen readers announce it.
class AccessibleAnnouncer final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE void name_changed(QObject* element);

 signals:
  // After each event; lets a test see the announcements where no screen reader listens.
  void announced(QObject* element);
};

}  // namespace rararodar
