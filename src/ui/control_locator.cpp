#include "ui/control_locator.h"

#include "common/json_writing.h"

#include <QApplication>
#include <QLabel>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <algorithm>


namespace rararodar {
namespace {

// Delegates of views and popups have no QObject parent on the item's path; the visual tree reaches them.
void collect_named(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
  if (item->objectName() == name) found.push_back(item);
  for (QQuickItem* child : item->childItems()) collect_named(child, name, found);
}

QRect to_screen(QQuickWindow& window, const QRectF& scene_rect) {
  const qreal ratio = window.devicePixelRatio();
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  return QRectF(origin.x() * ratio + scene_rect.x() * ratio, origin.y() * ratio + scene_rect.y() * ratio,
                scene_rect.width() * ratio, scene_rect.height() * ratio)
      .toAlignedRect();
}

ControlLocation location_of(QQuickWindow& window, QQuickItem& item) {
  const QRectF scene = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
  QRectF view(0, 0, window.width(), window.height());
  for (QQuickItem* ancestor = item.parentItem(); ancestor != nullptr; ancestor = ancestor->parentItem()) {
    if (ancestor->clip()) view &= ancestor->mapRectToScene(QRectF(0, 0, ancestor->width(), ancestor->height()));
  }
  ControlLocation location;
  location.rect = to_screen(window, scene);
  location.view = view.isEmpty() ? QRect() : to_screen(window, view);
  location.visible = window.isVisible() && item.isVisible();
  location.enabled = item.isEnabled();
  for (const QQuickItem* at = &item; at != nullptr; at = at->parentItem()) {
    if (at->objectName().isEmpty()) continue;
    if (!location.object_path.isEmpty()) location.object_path += QChar('/');
    location.object_path += at->objectName();
  }
  location.text = item.property("text").toString();
  if (const QVariant checked = item.property("checked"); checked.isValid()) location.checked = checked.toBool();
  for (QQuickItem* at = window.activeFocusItem(); at != nullptr && !location.holds_focus; at = at->parentItem())
    location.holds_focus = at == &item;
  return location;
}

void write_rect(JsonObjectWriter& writer, const QRect& rect) {
  writer.field("x", rect.x()).field("y", rect.y()).field("width", rect.width()).field("height", rect.height());
}

// The tray's widgets, which have no name of their own: its icon, its balloon and the tooltip shown over it.
const char* tray_widget_class(const QString& name) {
  if (name == QStringLiteral("tray-icon")) return "QSystemTrayIconSys";
  if (name == QStringLiteral("tray-balloon")) return "QBalloonTip";
  if (name == QStringLiteral("tooltip")) return "QTipLabel";
  return nullptr;
}

// A shown top-level widget of that class; its text is that of its labels, one a line.
std::optional<ControlLocation> locate_tray_widget(const QString& name) {
  const char* widget_class = tray_widget_class(name);
  if (widget_class == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return std::nullopt;
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->inherits(widget_class) || !widget->isVisible()) continue;
    ControlLocation location;
    // The icon is embedded in the tray host's panel: its own geometry is its place there.
    location.rect = location.view = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    location.visible = true;
    location.enabled = widget->isEnabled();
    QList<QLabel*> labels = widget->findChildren<QLabel*>();
    if (auto* label = qobject_cast<QLabel*>(widget)) labels.prepend(label);
    for (const QLabel* label : labels) {
      if (label->text().isEmpty()) continue;
      if (!location.text.isEmpty()) location.text += QChar('\n');
      location.text += label->text();
    }
    return location;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ControlLocation> locate_control(const QList<QWindow*>& windows, const QString& name) {
  if (auto widget = locate_tray_widget(name)) return widget;
  if (name == QStringLiteral("let-go-count")) {
    int count = 0;
    for (const QWindow* window : windows) count = std::max(count, window->property(kLetGoCountProperty).toInt());
    ControlLocation location;
    location.text = QString::number(count);
    return location;
  }
  if (name == QStringLiteral("focused-control")) {
    for (QWindow* candidate : windows) {
      auto* window = qobject_cast<QQuickWindow*>(candidate);
      if (window != nullptr && window->isActive() && window->activeFocusItem() != nullptr) {
        return location_of(*window, *window->activeFocusItem());
      }
    }
    return std::nullopt;
  }
  std::optional<ControlLocation> hidden;
  for (QWindow* candidate : windows) {
    auto* window = qobject_cast<QQuickWindow*>(candidate);
    if (window == nullptr || window->contentItem() == nullptr) continue;
    QList<QQuickItem*> found;
    collect_named(window->contentItem(), name, found);
    for (QQuickItem* item : found) {
      ControlLocation location = location_of(*window, *item);
      if (location.visible) return location;
      if (!hidden) hidden = location;
    }
  }
  return hidden;
}

QByteArray answer_control_request(const QList<QWindow*>& windows, const QByteArray& request_line) {
  const QString name = QString::fromUtf8(request_line.trimmed());
  const auto location = locate_control(windows, name);
  std::string answer;
  JsonObjectWriter writer(answer);
  writer.field("found", location.has_value()).field("name", name.toStdString());
  if (location) {
    write_rect(writer, location->rect);
    writer.field("visible", location->visible)
        .field("enabled", location->enabled)
        .field("text", location->text.toStdString())
        .field("focus", location->holds_focus)
        .field("object_path", location->object_path.toStdString())
        .object("view", [&](JsonObjectWriter& view) { write_rect(view, location->view); });
    if (location->checked) writer.field("checked", *location->checked);
  }
  writer.close();
  answer.push_back('\n');
  return QByteArray::fromStdString(answer);
}

}  // namespace rararodar
