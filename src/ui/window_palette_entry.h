#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include "ui/ui_palette.h"

namespace rararodar {

// The palette record of the window an item is shown in. The shared controls live in windows of several
// types, each holding its record as its ui_palette property; this reads it as the typed record.
class WindowPaletteEntry final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(WindowPalette)
  QML_SINGLETON

 public:
  using QObject::QObject;
  // Null while there is no window or the window holds no record.
  Q_INVOKABLE rararodar::UiPalette* of(QQuickWindow* window) const;
};

}  // namespace rararodar
