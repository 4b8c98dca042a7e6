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
  Q_PROPERTY(rararodar::UiPalette* fallback READ fallback CONSTANT)

 public:
  explicit WindowPaletteEntry(QObject* parent = nullptr);
  // The light-scheme record while there is no window yet or the window holds no record, so that a
  // component built before it is placed still draws in the program's colours.
  Q_INVOKABLE rararodar::UiPalette* of(QQuickWindow* window) const;
  // That light-scheme record, for a component's default colours that its user replaces.
  rararodar::UiPalette* fallback() const { return fallback_; }

 private:
  UiPalette* fallback_;
};

}  // namespace rararodar
