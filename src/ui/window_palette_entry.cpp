#include "ui/window_palette_entry.h"

#include <QQmlEngine>
#include <QVariant>

namespace rararodar {

WindowPaletteEntry::WindowPaletteEntry(QObject* parent) : QObject(parent), fallback_(make_fallback_palette(this)) {
  QQmlEngine::setObjectOwnership(fallback_, QQmlEngine::CppOwnership);
}

UiPalette* WindowPaletteEntry::of(QQuickWindow* window) const {
  auto* palette =
      window == nullptr ? nullptr : qobject_cast<UiPalette*>(window->property("ui_palette").value<QObject*>());
  if (palette == nullptr) return fallback_;
  // The window owns its record; a record handed to QML through a call would otherwise be the collector's.
  QQmlEngine::setObjectOwnership(palette, QQmlEngine::CppOwnership);
  return palette;
}

}  // namespace rararodar
