#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// QML's entry to the home page geometry. `stacked` picks the axis: false side by side, true stacked.
class HomeGeometryEntry final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(HomeGeometry)
  QML_SINGLETON

 public:
  using QObject::QObject;
  // wide, side_by_side_preview_width, preview_width, preview_height, actions_x, actions_y,
  // actions_width, actions_height
  Q_INVOKABLE QVariantMap panes(double width, double height, double side_by_side_share, double stacked_share) const;
  // lower, upper
  Q_INVOKABLE QVariantMap bounds(bool stacked, double extent) const;
  Q_INVOKABLE double effective_share(bool stacked, double extent, double requested) const;
  Q_INVOKABLE double decremented_share(bool stacked, double extent, double effective) const;
  Q_INVOKABLE double incremented_share(bool stacked, double extent, double effective) const;
  Q_INVOKABLE double reset_share(bool stacked) const;
  // undefined when the panes have no length to share
  Q_INVOKABLE QVariant dragged_share(bool stacked, double extent, double position) const;
  Q_INVOKABLE double list_offset_showing(int index, double offset, double visible_height) const;
  Q_INVOKABLE QString number_text(double value) const;
};

}  // namespace rararodar
