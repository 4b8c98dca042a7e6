#include "ui/qt_dialog_translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace rararodar {

bool install_qt_dialog_translations(QCoreApplication& application) {
  // The program's texts are Japanese whatever the desktop's language, so the catalogue is chosen by name.
  auto* translator = new QTranslator(&application);
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace rararodar
