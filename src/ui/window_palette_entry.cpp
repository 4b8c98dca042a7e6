#include "ui/window_palette_entry.h"

#include <QQmlEngine>
#include <QVariant>

namespace rararodar {

UiPalette* WindowPaletteEntry::of(QQuickWindow* window) const {
  if (window == nullptr) return nullptr;
  auto* palette = qobject_cast<UiPalette*>(window->property("ui_palette").value<QObject*>());
  // The window owns its record; a record handed to QML through a call would otherwise be the collector's.
  if (palette != nullptr) QQmlEngine::setObjectOwnership(palette, QQmlEngine::CppOwnership);
  return palette;
}

}  // namespace rararodar
