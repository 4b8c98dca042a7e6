#pragma once

#include <QObject>
#include <QVariantList>

namespace rararodar {

// The reference page's blocks for QML: maps with "box" ("" for a text, "first_steps", "api", "code"),
// "kind", "id", "text" and "children".
class HostApiReferenceEntry : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE QVariantList blocks() const;
};

}  // namespace rararodar
