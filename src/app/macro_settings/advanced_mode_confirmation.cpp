#include "app/macro_settings/advanced_mode_confirmation.h"

#include <QMessageBox>

namespace rararodar {

AdvancedModeQuestion advanced_mode_question(bool saved_enabled) {
  if (saved_enabled) {
    return {"上級者モードの無効化", "上級者モードを無効化すると、保存済みの全マクロ承認を失効します。続行しますか？"};
  }
  return {"上級者モードを有効化",
          "外部コマンドを現在の利用者と同じ権限で実行します。sandboxによる隔離はなく、ファイル、ネットワーク、"
          "資格情報へアクセスできます。危険性を理解した上で有効にしますか？"};
}

AdvancedModeConfirmer desktop_advanced_mode_confirmer() {
  return [](bool saved_enabled) {
    const AdvancedModeQuestion question = advanced_mode_question(saved_enabled);
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(question.caption), QString::fromUtf8(question.text),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok;
  };
}

}  // namespace rararodar
