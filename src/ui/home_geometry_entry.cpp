/*
 * Passes calls from QML to the free functions of the home page geometry and converts the results
 * to types that QML can read. It holds no state and does no arithmetic of its own, so each answer
 * depends on the arguments alone. The stacked flag becomes a HomeSplitAxis through axis_of, and
 * structs become maps keyed by their field names.
 */
#include "ui/home_geometry_entry.h"

#include "ui/home_geometry.h"

namespace rararodar {
namespace {

HomeSplitAxis axis_of(bool stacked) { return stacked ? HomeSplitAxis::stacked : HomeSplitAxis::side_by_side; }

}  // namespace

QVariantMap HomeGeometryEntry::panes(double width, double height, double side_by_side_share,
                                     double stacked_share) const {
  const HomePanes panes = arrange_home_panes(width, height, side_by_side_share, stacked_share);
  // QML looks these keys up by name at run time, so renaming one here breaks its readers without a
  // compile error.
  return {{QStringLiteral("wide"), panes.wide},
          {QStringLiteral("side_by_side_preview_width"), panes.side_by_side_preview_width},
          {QStringLiteral("preview_width"), panes.preview_width},
          {QStringLiteral("preview_height"), panes.preview_height},
          {QStringLiteral("actions_x"), panes.actions_x},
          {QStringLiteral("actions_y"), panes.actions_y},
          {QStringLiteral("actions_width"), panes.actions_width},
          {QStringLiteral("actions_height"), panes.actions_height}};
}

QVariantMap HomeGeometryEntry::bounds(bool stacked, double extent) const {
  const SplitBounds bounds = split_bounds(axis_of(stacked), extent);
  return {{QStringLiteral("lower"), bounds.lower}, {QStringLiteral("upper"), bounds.upper}};
}

double HomeGeometryEntry::effective_share(bool stacked, double extent, double requested) const {
  // The namespace is needed: inside the class the plain name finds this method, which hides the
  // free function of the same name.
  return rararodar::effective_share(axis_of(stacked), extent, requested);
}

double HomeGeometryEntry::decremented_share(bool stacked, double extent, double effective) const {
  return rararodar::decremented_share(axis_of(stacked), extent, effective);
}

double HomeGeometryEntry::incremented_share(bool stacked, double extent, double effective) const {
  return rararodar::incremented_share(axis_of(stacked), extent, effective);
}

double HomeGeometryEntry::reset_share(bool stacked) const { return split_limits(axis_of(stacked)).reset_share; }

QVariant HomeGeometryEntry::dragged_share(bool stacked, double extent, double position) const {
  const auto share = rararodar::dragged_share(axis_of(stacked), extent, position);
  // An empty QVariant reaches QML as undefined, which keeps "no share" distinct from a share of 0.
  return share ? QVariant(*share) : QVariant();
}

double HomeGeometryEntry::list_offset_showing(int index, double offset, double visible_height) const {
  return transformation_list_offset_showing(index, offset, visible_height);
}

QString HomeGeometryEntry::number_text(double value) const { return QString::fromStdString(ui_number_text(value)); }

}  // namespace rararodar
