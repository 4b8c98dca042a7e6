#include "ui/main_window_loader.h"

#include <QQmlComponent>
#include <QUrl>

#include "ui/qml_types.h"
#include "ui/scene_graph_resources.h"

namespace rararodar {

std::expected<LoadedMainWindow, MainWindowLoadError> load_main_window(QQmlEngine& engine,
                                                                       ColorSchemeProvider& provider,
                                                                       QString* errors) {
  choose_scene_graph_backend();
  register_qml_types();
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/ui/MainWindow.qml")));
  // Qt 6.4 crashes when creating from a component that failed to compile, so its errors are taken first.
  if (!component.isReady()) {
    if (errors != nullptr) *errors = component.errorString();
    return std::unexpected(MainWindowLoadError::component_error);
  }
  auto palette = std::make_unique<UiPalette>(provider);
  std::unique_ptr<QObject> root(
      component.createWithInitialProperties({{QStringLiteral("ui_palette"), QVariant::fromValue(palette.get())}}));
  if (!root) {
    if (errors != nullptr) *errors = component.errorString();
    return std::unexpected(MainWindowLoadError::component_error);
  }
  auto* window = qobject_cast<QQuickWindow*>(root.get());
  if (window == nullptr) return std::unexpected(MainWindowLoadError::not_a_window);
  auto* properties = root->property("interface_object").value<MainWindowProperties*>();
  if (properties == nullptr) return std::unexpected(MainWindowLoadError::interface_missing);
  root.release();
  palette->setParent(window);
  new HiddenWindowsResourceRelease(window);
  LoadedMainWindow loaded;
  loaded.window.reset(window);
  loaded.facade = MainWindow(properties);
  loaded.palette = palette.release();
  return loaded;
}

}  // namespace rararodar
