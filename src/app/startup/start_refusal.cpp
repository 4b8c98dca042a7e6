/*
 * Words the refusal of a start in English and Japanese and can show it in a window. The two text
 * functions only build a StartRefusalText; show_start_refusal_window puts the Japanese part above
 * the English one and blocks until the box closes.
 */
#include "app/startup/start_refusal.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <optional>

namespace rararodar {

StartRefusalText running_copy_refusal_text(const RunningCopy& copy) {
  const std::string process = std::to_string(copy.process_id);
  // A known session wins over a known program: with both set, the text below names the session.
  if (!copy.other_program.empty() && !copy.other_session) {
    return {running_copy_failure(copy),
            "別の場所から起動された Rararodar（" + copy.other_program + "、プロセス " + process +
                "）が、同じデータフォルダーを使って実行中です。同じプログラムであることを確認できないため、表示を"
                "切り替えられません。同時に実行できるのは 1 つだけです。そちらをトレイメニューの「終了」（または kill " +
                process + "）で終了してから、もう一度起動してください。"};
  }
  const std::string where =
      copy.other_session
          ? "このユーザーの別のセッション（ログインセッション " + std::to_string(*copy.other_session) + "、プロセス " +
                process + "）"
          : "このユーザーの別のセッションか、別のランタイムフォルダー（プロセス " + process + "）";
  return {running_copy_failure(copy),
          "Rararodar は" + where +
              "で、同じデータフォルダーを使って実行中です。同時に実行できるのは 1 つだけです。そちらを終了してから、"
              "もう一度起動してください。"};
}

StartRefusalText unreached_owner_refusal_text() {
  return {std::string(kUnreachedOwnerFailure) + "; if it runs, end it (its tray menu's 終了) and start again",
          "Rararodar の別のコピーが実行中のようですが、接続も確認もできませんでした。実行中のコピーをトレイメニューの"
          "「終了」で終了してから、もう一度起動してください。"};
}

void show_start_refusal_window(const StartRefusalText& text, TerminationSignals* termination) {
  // Any other platform plugin, such as offscreen, returns here without a window.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Rararodar"),
                  QString::fromStdString(text.japanese + "\n\n" + text.english), QMessageBox::Ok);
  // A session's end or Ctrl+C must not wait for a click that nobody will make.
  std::optional<QSocketNotifier> ending;
  // The notifier is declared after the box and so destroyed before it, which keeps the captured
  // reference valid. It fires inside the event loop that exec runs; when take reports nothing, the
  // box stays open.
  if (termination != nullptr) {
    ending.emplace(termination->descriptor(), QSocketNotifier::Read);
    QObject::connect(&*ending, &QSocketNotifier::activated, &box, [termination, &box] {
      if (termination->take()) box.done(QMessageBox::Ok);
    });
  }
  box.exec();
}

}  // namespace rararodar
