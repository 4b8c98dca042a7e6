#include "ui/main_window_loader.h"

#include <QQmlComponent>
#include <QUrl>

#include "ui/preview_image_provider.h"
#include "ui/qml_types.h"
#include "ui/scene_graph_resources.h"

namespace rararodar {
namespace {

// The preview image reaches QML through the engine's image provider: each change gets a new URL, so the
// Image element reloads once per change and never holds a copy of its own.
void serve_preview_image(QQmlEngine& engine, HomePageProperties& properties) {
  auto store = preview_image_store_of(engine);
  const QString slot = store->add_slot(QStringLiteral("preview"));
  const auto publish = [store, slot, target = &properties] {
    target->set_preview_image_url(store->put(slot, target->preview_image()));
  };
  QObject::connect(&properties, &HomePageProperties::preview_image_changed, &properties, publish);
  QObject::connect(&properties, &QObject::destroyed, [store, slot] { store->remove_slot(slot); });
  publish();
}

}  // namespace

std::expected<LoadedMainWindow, MainWindowLoadError> load_main_window(QQmlEngine& engine,
                                                                       ColorSchemeProvider& provider,
                                                                       QString* errors, MainWindowContent content) {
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
      component.createWithInitialProperties({{QStringLiteral("ui_palette"), QVariant::fromValue(palette.get())},
                                             {QStringLiteral("scene_active"), content == MainWindowContent::built}}));
  if (!root) {
    if (errors != nullptr) *errors = component.errorString();
    return std::unexpected(MainWindowLoadError::component_error);
  }
  auto* window = qobject_cast<QQuickWindow*>(root.get());
  if (window == nullptr) return std::unexpected(MainWindowLoadError::not_a_window);
  auto* properties = root->property("interface_object").value<MainWindowProperties*>();
  if (properties == nullptr) return std::unexpected(MainWindowLoadError::interface_missing);
  serve_preview_image(engine, *properties->home_page());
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
