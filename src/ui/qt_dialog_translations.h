#pragma once

#include <QCoreApplication>

namespace rararodar {

// Qt's own Japanese texts for what Qt draws itself (the file dialogs' buttons, labels and columns), so they
// speak the program's language. False when the catalogue is not installed: those texts stay in English.
bool install_qt_dialog_translations(QCoreApplication& application);

}  // namespace rararodar
