/*
 * Converts QML cell objects into input for the vertical layout solver and flattens its answer into
 * a list of numbers, and also registers the interface's types with the QML engine.
 */
#include "ui/qml_types.h"

#include <QVariantMap>

#include <limits>
#include <mutex>

#include "ui/box_layout.h"

// Written by the build from the QML_ELEMENT marks of the target's headers.
void qml_register_types_Rararodar_Ui();

namespace rararodar {

QVariantList BoxLayoutSolver::solve(const QVariantList& cells, double available, double padding,
                                    double spacing) const {
  std::vector<BoxCell> box_cells;
  box_cells.reserve(static_cast<std::size_t>(cells.size()));
  for (const QVariant& cell : cells) {
    const QVariantMap map = cell.toMap();
    BoxCell box;
    box.minimum = map.value(QStringLiteral("minimum"), 0.0).toDouble();
    box.preferred = map.value(QStringLiteral("preferred"), 0.0).toDouble();
    // A cell without a maximum may grow without limit; the 0 that a missing value converts to
    // would cap it at nothing.
    box.maximum = map.value(QStringLiteral("maximum"), std::numeric_limits<double>::infinity()).toDouble();
    box.stretch = map.value(QStringLiteral("stretch"), 0.0).toDouble();
    box_cells.push_back(box);
  }
  QVariantList solved;
  for (const BoxPlacement& placement : solve_vertical_box(box_cells, available, padding, spacing)) {
    // Position and size go in as a pair, so the placement at index 3 ends up at solved[6] and
    // solved[7].
    solved.append(placement.position);
    solved.append(placement.size);
  }
  return solved;
}

void register_qml_types() {
  static std::once_flag once;
  // A second thread arriving during the first registration waits here until it is complete.
  std::call_once(once, [] { qml_register_types_Rararodar_Ui(); });
}

}  // namespace rararodar
