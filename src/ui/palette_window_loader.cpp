/*
 * Creates a QML window with its palette as an initial property, holding both in local owners until
 * the root has proved to be a window, so an early return frees whatever was built.
 */
#include "ui/palette_window_loader.h"

#include <QQmlComponent>

#include "ui/qml_types.h"
#include "ui/ui_palette.h"

namespace rararodar {

std::expected<std::unique_ptr<QQuickWindow>, QString> load_window_with_palette(QQmlEngine& engine,
                                                                                ColorSchemeProvider& provider,
                                                                                const QUrl& source) {
  register_qml_types();
  QQmlComponent component(&engine, source);
  // Declared before the root, so on a failed cast the root is destroyed first and never outlives
  // the palette it refers to.
  auto palette = std::make_unique<UiPalette>(provider);
  std::unique_ptr<QObject> root(
      component.createWithInitialProperties({{QStringLiteral("ui_palette"), QVariant::fromValue(palette.get())}}));
  if (!root) return std::unexpected(component.errorString());
  auto* window = qobject_cast<QQuickWindow*>(root.get());
  if (window == nullptr) return std::unexpected(QStringLiteral("the root is not a window"));
  root.release();
  palette.release()->setParent(window);
  return std::unique_ptr<QQuickWindow>(window);
}

}  // namespace rararodar
