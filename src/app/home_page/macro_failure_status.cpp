/*
 * Looks an error code up in a fixed table and builds the sentence for the status line from the
 * reason found there. Many detailed codes share one broader code, which is the one printed in
 * brackets after the reason. Reasons with "{}" are filled from the subject, whose parts are
 * separated by kSubjectPartSeparator. A code without a row gives no text, which leaves the choice
 * of message to the caller.
 */
#include "app/home_page/macro_failure_status.h"

#include <array>
#include <utility>

#include "macro/channel/script_run_services.h"
#include "services/transformation_worker.h"

namespace rararodar {
namespace {

// One row of the table. `code` is what the lookup compares, while `shown_code` is what the user
// reads: a row for MACRO_FETCH_UNREACHABLE, for example, explains the unreachable server but
// prints macro_process_unavailable. The views point at constants, so a new row needs text that
// lives as long as the program. The array size below must grow with each new row, because a size
// larger than the list would leave rows whose code is empty.
struct Reason {
  std::string_view code;
  std::string_view shown_code;  // the macro error code the run ended with
  std::string_view reason;
};

// Serves both as a code with a general reason of its own and as the shown code of the detailed
// rows below.
constexpr std::string_view kProcessUnavailable = "macro_process_unavailable";

// "macro_advanced_disabled" has a status text of its own and is not listed here.
constexpr std::array<Reason, 36> kReasons{{
    {"macro_definition_invalid", "macro_definition_invalid", "定義を読み込めないか、入力の種類が定義と合いません"},
    {"macro_consent_invalid", "macro_consent_invalid", "上級者モードの同意が記録されていません"},
    {"macro_authorization_invalid", "macro_authorization_invalid",
     "宣言していない機能か、存在しない関数をスクリプトが使っています"},
    {"macro_process_boundary_invalid", "macro_process_boundary_invalid",
     "スクリプトがエラーで止まったか、実行時間・繰り返し・再帰・メモリの上限に達したか、空の結果を返しました"},
    {"macro_executable_identity_invalid", "macro_executable_identity_invalid",
     "実行ファイルが承認されたものと確認できません"},
    {"macro_executable_not_pinned", "macro_executable_not_pinned", "実行ファイルが承認で固定されていません"},
    {"macro_approval_rejected", "macro_approval_rejected", "このマクロの実行は承認されていません"},
    {"macro_approval_unavailable", "macro_approval_unavailable", "承認の記録を読み込めません"},
    {kProcessUnavailable, kProcessUnavailable,
     "スクリプトの呼んだ操作が失敗したか、スクリプトの実行プロセスが途中で終了しました（メモリの上限を含む）"},
    {MACRO_HOST_CALL_REFUSED, kProcessUnavailable, "スクリプトが許可されていない機能を呼び出しました"},
    {MACRO_PROCESS_RUN_REFUSED, kProcessUnavailable,
     "process.run は隔離ブローカーが用意されるまで停止中のため、外部コマンドを実行しません。"
     "外部コマンドは上級者モードで process.runAdvanced を使って実行してください"},
    {MACRO_BROWSER_UNAVAILABLE, kProcessUnavailable,
     "browser.open でページを開けませんでした。ページを開くプログラム（xdg-open）がこのコンピューターにないか、起動できません"},
    {MACRO_FETCH_DESTINATION_REFUSED, kProcessUnavailable,
     "net.fetch の接続先が許可されていません。設定のマクロの項の「許可済み通信先」に追加してください"},
    {MACRO_FETCH_ADDRESS_REFUSED, kProcessUnavailable, "net.fetch の接続先のアドレスが許可されていません"},
    {MACRO_FETCH_RESPONSE_REFUSED, kProcessUnavailable,
     "net.fetch がサーバーの応答を受け付けませんでした。HTTP/1.1 の応答だけを受け付け、転送（リダイレクト）、"
     "不正なヘッダー、1 MiB を超える本文は拒否します"},
    {MACRO_FETCH_UNREACHABLE, kProcessUnavailable, "net.fetch の接続先のサーバーに接続できませんでした"},
    {MACRO_PROGRAM_NOT_FOUND, kProcessUnavailable,
     "プログラムまたはファイル「{}」が見つかりません。フォルダーを含まない名前は PATH のフォルダーから探します"},
    {MACRO_APPROVAL_FILE_DAMAGED, "macro_approval_unavailable",
     "承認の記録ファイル「{}」が壊れていて読めません。このマクロはもう一度承認してから実行されます"},
    {MACRO_PROGRAM_CHANGED, "macro_approval_rejected",
     "「{}」がこのマクロの承認の後に変わりました。このマクロはもう一度承認してから実行されます"},
    {MACRO_OPEN_NO_HANDLER, kProcessUnavailable,
     "「{}」を開けるプログラムがありません。開くためのプログラム（xdg-open）がこのコンピューターにないか、"
     "これを開くプログラムが登録されていません"},
    {MACRO_FOLDER_CLOSED, kProcessUnavailable,
     "フォルダー「{}」に入れないため実行しませんでした。root で動いているときは、外部コマンドを nobody として"
     "実行するので、nobody が入れないフォルダーのプログラムやファイルは使えません"},
    {MACRO_PROGRAM_CANNOT_START, kProcessUnavailable, "「{}」を起動できません（{}）"},
    {MACRO_PROGRAM_PLACE_REFUSED, kProcessUnavailable,
     "「{}」を PATH から探しましたが、「{}」は{}。他のユーザーが置いたり書き換えたりできる場所のプログラムは"
     "使いません。フォルダーを含むパスで指定するか、場所を直してください"},
    {MACRO_TRANSFORMATION_NOT_FOUND, kProcessUnavailable,
     "変換IDが無効なため transform.run を実行しませんでした。「{}」という変換はありません"},
    {MACRO_PATH_REFUSED, "macro_process_boundary_invalid",
     "書き込み先のパス「{}」を拒否しました。「.」や「..」を含まない絶対パスで、既にあるフォルダーの中のファイルを指定してください"},
    {"macro_process_timed_out", "macro_process_timed_out", "制限時間を超えました"},
    {"macro_process_cancelled", "macro_process_cancelled", "実行が取り消されました"},
    {"macro_exit_code_rejected", "macro_exit_code_rejected", "外部コマンドが許可されていない終了コードで終わりました"},
    {"macro_output_limit_exceeded", "macro_output_limit_exceeded", "出力が上限を超えました"},
    {"macro_job_cleanup_failed", "macro_job_cleanup_failed", "実行プロセスを後始末できませんでした"},
    {"macro_http_boundary_invalid", "macro_http_boundary_invalid", "ネットワーク要求が許可された範囲を外れています"},
    {"macro_header_rejected", "macro_header_rejected", "ネットワークの応答ヘッダーが拒否されました"},
    {"macro_dns_rejected", "macro_dns_rejected", "接続先のアドレスが許可されていません"},
    {"macro_redirect_rejected", "macro_redirect_rejected", "ネットワークの転送（リダイレクト）は許可されていません"},
    {"macro_response_limit_exceeded", "macro_response_limit_exceeded", "ネットワークの応答が上限を超えました"},
    {"macro_network_unavailable", "macro_network_unavailable", "ネットワークに接続できません"},
}};

}  // namespace

// Scans the rows in order and stops at the first whose code is equal, so a second row with the
// same code would never be reached. The subject matters only for a reason with slots; elsewhere it
// is ignored.
std::optional<std::string> macro_failure_status(std::string_view code, std::string_view subject) {
  for (const Reason& entry : kReasons) {
    if (entry.code != code) continue;
    std::string text = "マクロを実行できませんでした: ";
    // Each "{}" takes the next part of the subject.
    std::string_view rest = entry.reason;
    std::string_view parts = subject;
    // For a reason with two slots and a subject of "tool", separator, "denied", the first pass
    // writes "tool" and the second "denied". Only the reason is searched for slots, so a "{}"
    // inside a subject part is printed as it stands and not filled again.
    for (size_t slot = rest.find("{}"); slot != std::string_view::npos; slot = rest.find("{}")) {
      text += rest.substr(0, slot);
      const size_t end = parts.find(kSubjectPartSeparator);
      // Without a further separator `end` is npos, and substr then takes all that is left.
      text += parts.substr(0, end);
      // After the last part `parts` is empty, so any slot still to come is filled with nothing.
      // Parts beyond the last slot are dropped.
      parts = end == std::string_view::npos ? std::string_view() : parts.substr(end + 1);
      rest.remove_prefix(slot + 2);
    }
    // The text after the last slot, or the whole reason when it has no slot.
    text += rest;
    text += "（";
    text += entry.shown_code;
    text += "）。";
    return text;
  }
  return std::nullopt;
}

}  // namespace rararodar
