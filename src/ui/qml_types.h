#pragma once

#include <QObject>
#include <QVariantList>

namespace rararodar {

// Makes the interface's C++ types known to QML under "Rararodar.Ui". Safe to call more than once.
void register_qml_types();

// QML's entry to the page container layout: takes the cells as objects with minimum, preferred,
// maximum and stretch, returns [position0, size0, position1, size1, ...].
class BoxLayoutSolver final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  Q_INVOKABLE QVariantList solve(const QVariantList& cells, double available, double padding, double spacing) const;
};

}  // namespace rararodar
