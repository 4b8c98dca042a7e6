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
  return [](bool saved_enabled, std::function<void(bool)> answer) {
    const AdvancedModeQuestion question = advanced_mode_question(saved_enabled);
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(question.caption),
                                QString::fromUtf8(question.text), QMessageBox::Ok | QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::ApplicationModal);
    // Shown, not run: a box run with its own event loop inside the button's handler would let a hotkey
    // destroy the page whose handler is still running.
    QObject::connect(box, &QMessageBox::finished, box,
                     [answer = std::move(answer)](int result) { answer(result == QMessageBox::Ok); });
    box->show();
  };
}

}  // namespace rararodar
