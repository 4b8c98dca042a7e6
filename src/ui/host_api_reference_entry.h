#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// The reference page's blocks for QML: maps with "box" ("" for a text, "first_steps", "api", "code"),
// "kind", "id", "text" and "children".
class HostApiReferenceEntry : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(HostApiReferenceContent)
  QML_SINGLETON
 public:
  Q_INVOKABLE QVariantList blocks() const;
};

}  // namespace rararodar
