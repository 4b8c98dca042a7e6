#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>

#include "ui/row_list_model.h"

namespace rararodar {

// Makes the interface's C++ types known to QML under "Rararodar.Ui". Safe to call more than once.
// The types are those marked QML_ELEMENT in the headers; the build lists them for the engine and for
// the QML linter alike.
void register_qml_types();

// QML's entry to the page container layout: takes the cells as objects with minimum, preferred,
// maximum and stretch, returns [position0, size0, position1, size1, ...].
class BoxLayoutSolver final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(BoxLayout)
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QVariantList solve(const QVariantList& cells, double available, double padding, double spacing) const;
};

// The row models of the interface, as QML sees them: the record type is a template argument QML
// cannot name.
class RowListModelForeign {
  Q_GADGET
  QML_FOREIGN(rararodar::RowListModelBase)
  QML_NAMED_ELEMENT(RowListModel)
  QML_UNCREATABLE("made by the interface")
};

}  // namespace rararodar
