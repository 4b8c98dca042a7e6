/*
 * Turns English status texts into Japanese and builds the status of a failed write. A text is
 * first looked up whole in one table, then tried as a known status followed by the disk-space
 * sentence, then matched against the few texts that hold a count; the first step that fits gives
 * the result. Text that fits nowhere comes back in English. The English wording is itself the
 * lookup key, so a status reworded elsewhere needs the same change here or it is no longer
 * translated.
 */
#include "transform/status_text_localization.h"

#include <algorithm>
#include <optional>

namespace rararodar {
namespace {

// One line per status text: English, a tab, Japanese, a line feed.
constexpr std::string_view kStatusTextTable =
    "Monitoring text clipboard changes.\tクリップボードのテキスト変更を監視しています。\n"
    "Clipboard history monitoring unavailable.\tクリップボード履歴の監視を利用できません。\n"
    "Auto-paste: available | AI: available\t自動貼り付け: 利用可能 / AI: 利用可能\n"
    "Auto-paste: auto_paste_unavailable | AI: available\t自動貼り付け: 利用不可 / AI: 利用可能\n"
    "Auto-paste: auto_paste_unavailable | AI: ai_transport_unavailable\t自動貼り付け: 利用不可 / AI: 接続を利用できません\n"
    "AI consent cannot be requested until AI settings are complete.\tAI設定を完了してから送信同意を確認してください。\n"
    "Consent granted for the current provider, model, endpoint, and purpose.\t現在の提供元、モデル、接続先、目的について送信を許可しました。\n"
    "AI consent was not changed. Check the purpose or storage availability.\t送信同意を変更できませんでした。目的または保存先を確認してください。\n"
    "AI consent grant cancelled; no consent was stored.\t送信同意をキャンセルしました。同意は保存していません。\n"
    "Consent revoked for the current binding.\t現在の接続の送信同意を取り消しました。\n"
    "AI request running.\tAI処理を実行しています。\n"
    "History original was not copied.\t履歴の元データをコピーできませんでした。\n"
    "History result was not copied.\t履歴の変換結果をコピーできませんでした。\n"
    "Snippet was not copied.\t定型文をコピーできませんでした。\n"
    "All scopes for the definition were revoked. Stop was requested for owned active requests; already launched external apps may continue.\tこの定義の承認をすべて取り消し、管理対象の処理へ停止を要求しました。起動済みの外部アプリは継続する場合があります。\n"
    "Definition approval could not be revoked. No success was recorded.\t定義の承認を取り消せませんでした。成功扱いにはしていません。\n"
    "All definition approvals revoked. Global consent remains unchanged.\tすべての定義別承認を取り消しました。全体の同意設定は変更していません。\n"
    "Definition approvals could not be revoked. No success was recorded.\t定義別承認を取り消せませんでした。成功扱いにはしていません。\n"
    "Emergency stop requested for owned active requests. Already launched external apps may continue. Consent and stored approvals were not changed.\t管理対象の処理へ緊急停止を要求しました。起動済み外部アプリは継続する場合があります。同意・保存済み承認は変更していません。\n"
    "Owned active advanced requests were cancelled where cooperative cancellation remains available.\t協調的な中止が可能な上級者モードの管理対象処理を中止しました。\n"
    "Transformation pin saved.\t変換の固定状態を保存しました。\n"
    "Transformation pin was not saved.\t変換の固定状態を保存できませんでした。\n"
    "Unknown command was rejected.\t未対応のコマンドを拒否しました。\n"
    "Clipboard content loaded for transformation.\t変換用のクリップボード内容を読み込みました。\n"
    "Clipboard content could not be read.\tクリップボード内容を読み込めませんでした。\n"
    "Clipboard monitoring disabled for UI test.\tUIテストのためクリップボード監視を停止しています。\n"
    "Clipboard monitoring is active.\tクリップボードを監視しています。\n"
    "Another transformation is already running.\t別の変換を実行中です。\n"
    "Transformation is running.\t変換中です。\n"
    "Transformation completed and copied.\t変換してクリップボードへコピーしました。\n"
    "Transformation completed and copied, but the AI answer was cut off at the model's output limit.\t変換してクリップボードへコピーしましたが、AIの回答がモデルの出力上限で途切れました。\n"
    "Transformation was copied, but its history record could not be saved.\t変換結果をコピーしましたが、履歴は保存できませんでした。\n"
    "Transformation was not run because the ID or input is invalid.\t変換IDまたは入力が無効なため実行しませんでした。\n"
    "Transformation could not be copied to the clipboard.\t変換結果をクリップボードへコピーできませんでした。\n"
    "Transformation could not be started.\t変換を開始できませんでした。\n"
    "AI consent is required for this transformation.\tこの変換にはAIへの送信同意が必要です。\n"
    "Smart snippet preview ready.\tスマート定型文のプレビューを更新しました。\n"
    "Smart snippet preview cancelled.\tスマート定型文のプレビューを中止しました。\n"
    "Smart snippet preview unavailable.\tスマート定型文をプレビューできませんでした。\n"
    "Edit settings, then Save or Cancel.\t設定を編集し、保存またはキャンセルしてください。\n"
    "Settings saved and applied, including the global advanced macro process safety gate.\t上級者モードの安全設定を含め、設定を保存して適用しました。\n"
    "Settings were not saved. Check theme, history limit, auto-paste, hotkey, or external file changes.\t設定を保存できませんでした。テーマ、履歴上限、自動貼り付け、ホットキー、外部でのファイル変更を確認してください。\n"
    "Win hotkeys are not supported.\tSuperキーを使うホットキーには対応していません。\n"
    "That hotkey is unsupported or reserved.\tこのホットキーは未対応または予約済みです。\n"
    "Hotkey recorded. Save settings to apply it.\tホットキーを記録しました。設定を保存すると適用されます。\n"
    "Unsaved settings discarded.\t未保存の変更を取り消しました。\n"
    "AI settings were protected, saved, and applied to the active AI connection binding.\tAI設定を保護して保存し、現在の接続へ適用しました。\n"
    "AI settings were not saved. Check provider, model, canonical endpoint, and API key.\tAI設定を保存できませんでした。提供元、モデル、接続先URL、APIキーを確認してください。\n"
    "Smart Actions settings saved and applied.\tおすすめ機能の設定を保存して適用しました。\n"
    "Smart Actions settings were not saved.\tおすすめ機能の設定を保存できませんでした。\n"
    "History original copied to clipboard.\t履歴の元データをコピーしました。\n"
    "History result copied to clipboard.\t履歴の変換結果をコピーしました。\n"
    "History original could not be copied.\t履歴の元データをコピーできませんでした。\n"
    "History result could not be copied.\t履歴の変換結果をコピーできませんでした。\n"
    "History pin state saved.\t履歴の固定状態を保存しました。\n"
    "History pin state was not saved.\t履歴の固定状態を保存できませんでした。\n"
    "History item deleted.\t履歴を削除しました。\n"
    "History item was not deleted.\t履歴を削除できませんでした。\n"
    "History cleared.\t履歴を消去しました。\n"
    "History was not cleared.\t履歴を消去できませんでした。\n"
    "Last history delete or clear was undone.\t直前の履歴削除・消去を元に戻しました。\n"
    "No history operation was undone.\t元に戻せる履歴操作がありません。\n"
    "Undo of the last history delete or clear was not saved.\t直前の履歴削除・消去の取り消しを保存できませんでした。\n"
    "History unavailable.\t履歴を利用できません。\n"
    "No matching history items.\t一致する履歴はありません。\n"
    "Snippets unavailable.\t定型文を利用できません。\n"
    "No matching snippets.\t一致する定型文はありません。\n"
    "Snippet validation failed.\t定型文の入力内容を確認してください。\n"
    "Snippet saved.\t定型文を保存しました。\n"
    "Snippet was not saved.\t定型文を保存できませんでした。\n"
    "Snippet deleted.\t定型文を削除しました。\n"
    "Snippet was not deleted.\t定型文を削除できませんでした。\n"
    "Last snippet delete or clear was undone.\t直前の定型文削除・消去を元に戻しました。\n"
    "No snippet operation was undone.\t元に戻せる定型文操作がありません。\n"
    "Undo of the last snippet delete or clear was not saved.\t直前の定型文削除・消去の取り消しを保存できませんでした。\n"
    "Snippet copied to clipboard.\t定型文をコピーしました。\n"
    "Snippet could not be copied.\t定型文をコピーできませんでした。\n"
    "Snippet preview unavailable.\t定型文をプレビューできませんでした。\n"
    "Clipboard text saved to history.\tクリップボードのテキストを履歴へ保存しました。\n"
    "Non-text clipboard update ignored.\tテキスト以外の更新を読み飛ばしました。\n"
    "Clipboard update was not saved.\tクリップボードの更新を保存できませんでした。\n"
    "Clipboard update was not saved because the text is larger than 4 MiB.\tテキストが 4 MiB を超えているため、クリップボードの更新を保存できませんでした。\n"
    "Clipboard update was not saved because the image is larger than 64 MiB.\t画像が 64 MiB を超えているため、クリップボードの更新を保存できませんでした。\n"
    "AI Smart Actions are idle.\tおすすめ機能は待機中です。\n"
    "AI Smart Actions are disabled.\tおすすめ機能は無効です。\n"
    "AI recommendation is available for text clipboard content.\tおすすめ機能はクリップボードのテキストを対象にします。\n"
    "AI recommendation skipped because the text is too large.\tテキストが大きすぎるため、おすすめ処理を省略しました。\n"
    "AI recommendation is unavailable for the current connection.\t現在の接続ではおすすめ機能を利用できません。\n"
    "AI recommendation requires consent for Smart Actions on the AI page.\tAI画面でおすすめ機能のデータ送信に同意してください。\n"
    "AI recommendation consent could not be verified.\tおすすめ機能の送信同意を確認できませんでした。\n"
    "No compatible AI recommendation target is available.\tおすすめの対象となる操作がありません。\n"
    "AI recommendation could not start.\tおすすめ処理を開始できませんでした。\n"
    "AI recommendation is running…\tおすすめを取得しています…\n"
    "AI recommendation completed.\tおすすめを更新しました。\n"
    "AI recommendation cancelled.\tおすすめ処理を中止しました。\n"
    "AI recommendation failed.\tおすすめ処理に失敗しました。\n"
    "Macro is ready.\tマクロを実行できます。\n"
    "Advanced macro consent is required.\t上級者モードのマクロ実行には同意が必要です。\n"
    "Macro completed.\tマクロの実行が完了しました。\n"
    "Macro execution is unavailable.\tマクロを実行できません。\n"
    "Macro is running.\tマクロを実行しています。\n"
    "No active definition approvals.\t有効な定義別承認はありません。\n"
    "Approvals are unavailable or invalid. Management is fail-closed.\t承認を読み込めないか無効です。承認管理を停止しています。\n"
    "AI request completed.\tAI処理が完了しました。\n"
    "AI request cancelled.\tAI処理を中止しました。\n"
    "AI request failed.\tAI処理に失敗しました。\n"
    "AI request completed, but the answer was cut off at the model's output limit.\tAI処理は完了しましたが、回答がモデルの出力上限で途切れました。\n"
    "AI request is running.\tAI処理を実行しています。\n"
    "AI cancellation requested.\tAI処理の中止を要求しました。\n"
    "No AI request is running.\t実行中のAI処理はありません。\n"
    "AI consent is required for the current binding.\t現在の接続でのデータ送信に同意が必要です。\n"
    "AI execution is unavailable for the current settings.\t現在の設定ではAIを利用できません。\n"
    "Consent is active for the current binding.\t現在の接続ではデータ送信に同意済みです。\n"
    "Consent is required for the current provider, model, endpoint, and purpose.\t現在の提供元、モデル、接続先、目的について送信同意が必要です。\n"
    "Auto-paste: available | AI: ai_transport_unavailable\t自動貼り付け: 利用可能 / AI: 接続を利用できません\n"
    "Ready to check for an installer update.\tインストーラーの更新を確認できます。\n"
    "Checking for updates\u2026\t更新を確認しています…\n"
    "Rararodar is up to date.\tRararodarは最新です。\n"
    "The installer was downloaded and its SHA-256 was verified.\tインストーラーをダウンロードし、SHA-256を検証しました。\n"
    "The installer was started. Rararodar will close for the update.\tインストーラーを起動しました。更新のためRararodarを終了します。\n"
    "Update checking is disabled in this development build.\tこの開発ビルドでは更新を確認できません。\n"
    "The installer update could not be verified or started.\tインストーラーの更新を検証または開始できませんでした。\n"
    "The update download was cancelled.\t更新のダウンロードを中止しました。\n"
;

// Scans the table from the top on each call and returns the Japanese column of the first row whose
// English column equals the argument, so a second row with the same English would never be
// reached. The returned view points into the table's static storage and stays valid for the whole
// run.
std::optional<std::string_view> look_up_table(std::string_view english) {
  std::string_view rest = kStatusTextTable;
  while (!rest.empty()) {
    const size_t line_end = rest.find('\n');
    std::string_view line = rest.substr(0, line_end);
    // The last line may lack its line feed. Then `line_end` is npos, and npos + 1 would wrap to 0
    // and give the same rest again without end, so the rest is emptied instead.
    rest = line_end == std::string_view::npos ? std::string_view{} : rest.substr(line_end + 1);
    const size_t tab = line.find('\t');
    // A line without a tab has no Japanese column; it is skipped and the search goes on.
    if (tab == std::string_view::npos) continue;
    // The whole column must match byte for byte: "Transformation completed and copied" without its
    // full stop finds nothing, and a longer row that begins with the same words is not mistaken
    // for it.
    if (line.substr(0, tab) != english) continue;
    std::string_view japanese = line.substr(tab + 1);
    // Drops the carriage return that would stay at the end of the Japanese text if the table's
    // lines ended in CR LF.
    if (japanese.ends_with('\r')) japanese.remove_suffix(1);
    return japanese;
  }
  return std::nullopt;
}

bool is_ascii_digits(std::string_view text) {
  // `all_of` is true for an empty range, so empty text is ruled out first; a status with nothing
  // before its suffix therefore has no count. Signs, spaces and separators fail too, so "1,000" is
  // not taken as a count.
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// "<digits><suffix>" gives the digits.
std::optional<std::string_view> count_before(std::string_view text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return std::nullopt;
  // `ends_with` has shown that the text is at least as long as the suffix, so the subtraction
  // cannot wrap. For "12 history item(s)" 18 - 16 leaves the two characters "12".
  const std::string_view digits = text.substr(0, text.size() - suffix.size());
  if (!is_ascii_digits(digits)) return std::nullopt;
  // The digits stay text and are not turned into a number, so a long count cannot overflow and
  // leading zeros are kept.
  return digits;
}

// One counted status. The count stands first in English but after the label in Japanese, so a row
// pairs an English ending with a Japanese beginning.
struct CountPattern {
  std::string_view english_suffix;
  std::string_view japanese_prefix;
};

// Each suffix starts with the space after the count; without it that space would stay with the
// digits and fail the digit test. Only the approvals text ends in a full stop, which is part of
// its suffix.
constexpr CountPattern kCountPatterns[] = {
    {" history item(s)", "履歴: "},
    {" snippet(s)", "定型文: "},
    {" active definition approval(s).", "有効な定義別承認: "},
};

// Stands for `kNoDiskSpaceStatus` and follows the sentence before it directly, with no space
// between them.
constexpr std::string_view kNoDiskSpaceJapanese = "ディスクの空き容量がありません。";

// "<status> <reason>" gives the two translated.
std::optional<std::string> with_reason(std::string_view english) {
  if (!english.ends_with(kNoDiskSpaceStatus)) return std::nullopt;
  std::string_view head = english.substr(0, english.size() - kNoDiskSpaceStatus.size());
  // The separating space is required and then removed, because the lookup is exact and the table's
  // keys have no trailing space. The disk-space sentence on its own leaves an empty head and stops
  // here.
  if (!head.ends_with(' ')) return std::nullopt;
  head.remove_suffix(1);
  const auto japanese = look_up_table(head);
  // An unknown head gives no half-translated text: `localize_status_text` goes on and in the end
  // returns the whole status in English.
  if (!japanese) return std::nullopt;
  // "Snippet was not saved. No space is left on the disk." becomes
  // "定型文を保存できませんでした。ディスクの空き容量がありません。".
  return std::string(*japanese) + std::string(kNoDiskSpaceJapanese);
}

}  // namespace

std::string_view status_text_table() { return kStatusTextTable; }

// Joins the two sentences with exactly one space, the form that `with_reason` takes apart again.
// The joined status is translated only if `failure` is itself a row of the table.
std::string write_failure_status(std::string_view failure, bool out_of_space) {
  std::string text(failure);
  if (out_of_space) text.append(" ").append(kNoDiskSpaceStatus);
  return text;
}

std::string localize_status_text(std::string_view english) {
  if (auto japanese = look_up_table(english)) return std::string(*japanese);
  if (auto japanese = with_reason(english)) return std::move(*japanese);
  // None of the suffixes is the ending of another, so at most one pattern fits and their order
  // does not matter.
  for (const CountPattern& pattern : kCountPatterns) {
    if (auto digits = count_before(english, pattern.english_suffix)) {
      // "7 snippet(s)" becomes "定型文: 7件".
      return std::string(pattern.japanese_prefix) + std::string(*digits) + "件";
    }
  }
  // This status has words on both sides of its count, so the front is cut off before
  // `count_before` sees the rest: "Loaded 5 validated models." passes on "5 validated models." and
  // gives "検証済みモデルを5件取得しました。".
  constexpr std::string_view kLoaded = "Loaded ";
  if (english.starts_with(kLoaded)) {
    if (auto digits = count_before(english.substr(kLoaded.size()), " validated models.")) {
      return "検証済みモデルを" + std::string(*digits) + "件取得しました。";
    }
  }
  // Text that is already Japanese also ends up here, so localizing a result a second time does not
  // change it.
  return std::string(english);
}

}  // namespace rararodar
