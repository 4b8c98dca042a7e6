/*
 * Builds the macro editor's reference page from constant tables of Japanese text and code.
 * build_blocks walks the tables in page order, takes each text block's id from one IdCounter and
 * nests blocks in boxes for cards and code. The finished tree is built on first use and then
 * shared. host_api_reference_entries reads the same API table, so the list of names and the cards
 * on the page cannot drift apart.
 */
#include "ui/host_api_reference.h"

#include <array>
#include <string_view>
#include <vector>

namespace rararodar {

namespace {

// One API card. The views point at string literals, which live as long as the program; text built
// at run time would need an owner elsewhere.
struct ApiEntry {
  std::string_view signature;
  // Each element becomes a text block of its own with its own id, so splitting a description in
  // two shifts all later ids.
  std::vector<std::string_view> descriptions;
  std::vector<std::string_view> code_lines;  // empty: the card has no code box
};

constexpr std::string_view kTitle = "JavaScript マクロ Host API リファレンス";
// Adjacent literals join into one string, so the line break in the source is not a line break on
// the page.
constexpr std::string_view kLead =
    "Rararodar のクリップボード・マクロで使える host API の一覧です。host API はすべて同期呼び出しです。await や "
    "async は使いません。";
constexpr std::string_view kFirstStepsHeading = "最初に押さえる点";
// The size is written out by hand. Too many bullets fail to compile, but too few leave empty views
// at the end, which would show as empty bullets. The bullet mark is part of the text.
constexpr std::array<std::string_view, 5> kFirstSteps = {
    "• マクロ本文は関数で包まず、そのままトップレベルの文を書く",
    "• return を返すか、clip.writeText(...) で最終結果を決める",
    "• net.fetch は特権操作として確認が出る場合がある。HTTP redirectは追従しない",
    "• process.run は安全な隔離ブローカーが利用可能になるまで停止中",
    "• process.runAdvanced / process.openAdvanced "
    "は設定で上級者モードへ同意し、マクロ定義を承認した場合だけ利用可能。現在の利用者権限で動き、sandboxではない",
};
// One element for each line of code; joined_lines puts the line breaks in.
constexpr std::array<std::string_view, 4> kMinimalExample = {
    "const input = clip.readText();",
    "const output = `Hello, ${input || \"world\"}!`;",
    "clip.writeText(output);",
    "return output;",
};

// The order here is the order of the cards and of host_api_reference_entries. The table is a local
// static, made on the first call and shared by both users.
const std::vector<ApiEntry>& api_entries() {
  static const std::vector<ApiEntry> entries = {
      {"clip.readText(): string",
       {"現在のクリップボード入力テキストを返します。"},
       {"const input = clip.readText();", "return input.trim();"}},
      {"clip.formats(): string[]",
       {"現在のクリップボード入力に含まれる形式を返します。値は text, html, image, filepaths の組み合わせです。"},
       {"const formats = clip.formats();", "return formats.join(\", \");"}},
      {"clip.hasFormat(format): boolean",
       {"指定形式が現在のクリップボード入力に含まれるかを返します。"},
       {"if (clip.hasFormat(\"image\")) {", "  return clip.readImageFile();", "}", "", "return clip.readText();"}},
      {"clip.readHtml(): string",
       {"現在のクリップボード入力 HTML を返します。HTML がない場合はエラーになります。"},
       {"const html = clip.readHtml();", "return html.replace(/<[^>]+>/g, \"\");"}},
      {"clip.readImageFile(): string",
       {"現在のクリップボード入力画像の一時ファイルパスを返します。画像がない場合、または画像ファイルパスがない場合はエラーに"
        "なります。"},
       {"const imagePath = clip.readImageFile();", "return imagePath;"}},
      {"clip.saveImage(path): string",
       {"現在のクリップボード入力画像を PNG として指定パスへ保存します。画像がファイル由来かメモリ上だけかは host API "
        "が吸収します。戻り値は保存先パスです。"},
       {"const fileName = `clipboard_image_${Date.now()}.png`;", "const target = path.join(env.desktop, fileName);",
        "const saved = clip.saveImage(target);", "clip.writeText(`画像を保存しました:\\n${saved}`);", "return saved;"}},
      {"clip.readFilePaths(): string[]",
       {"現在のクリップボード入力ファイルパス一覧を返します。"},
       {"const files = clip.readFilePaths();", "return files.join(\"\\n\");"}},
      {"clip.writeText(text): string",
       {"最終出力テキストを設定します。戻り値は書き込んだ文字列です。"},
       {"clip.writeText(\"done\");", "return \"done\";"}},
      {"ai.prompt(prompt): string",
       {"設定済み AI プロバイダーへテキスト生成を依頼します。"},
       {"const input = clip.readText();", "const summary = ai.prompt(`次の文章を3点で要約してください:\\n\\n${input}`);",
        "clip.writeText(summary);", "return summary;"}},
      {"browser.open(url): string",
       {"http / https URL を既定ブラウザで開きます。"},
       {"browser.open(\"https://example.com/\");", "return \"opened\";"}},
      {"ui.saveFile(defaultFileName): string",
       {"「名前を付けて保存」ダイアログを表示し、利用者が選択した保存先ファイルパスを返します。最初の引数は、ダイアログに最初から入っているファイル名です。キャンセル時はマクロを中断します。"},
       {"const input = clip.readText();", "const target = ui.saveFile(\"rararodar-output.txt\");",
        "fs.writeText(target, input);", "return target;"}},
      {"ui.selectFolder(title, initialDirectory): string",
       {"フォルダ選択ダイアログを表示し、利用者が選択したフォルダパスを返します。"},
       {"const folder = ui.selectFolder(\"保存先フォルダを選択\", env.desktop);",
        "const target = path.join(folder, `rararodar-${Date.now()}.txt`);", "fs.writeText(target, clip.readText());",
        "return target;"}},
      {"fs.writeText(path, text): string",
       {"UTF-8 でローカルファイルへ書き込みます。必要なら親ディレクトリも作成します。"},
       {"const input = clip.readText();", "const filePath = path.join(env.desktop, \"rararodar-output.txt\");",
        "fs.writeText(filePath, input);", "return filePath;"}},
      {"process.run(executable) / process.run(executable, argumentsArray)",
       {"現在は一時停止中です。 "
        "保存済み定義との互換のためAPI名は保持していますが、安全な隔離ブローカーが利用可能になるまで外部コマンドを実行せずエラーを"
        "返します。"},
       {}},
      {"process.runAdvanced(target) / process.runAdvanced(target, argumentsArray) / process.runAdvanced(target, "
       "argumentsArray, workingDirectory, timeoutMs): string",
       {"上級者モード: ユーザー権限・非隔離。 "
        "シェルを介さずtargetを起動し、標準出力を返します。PATH探索と、明示したshやpython等のinterpreterを許可"
        "します。引数は配列の要素境界を維持します。",
        "現在の利用者と同じファイル・ネットワーク・資格情報への権限を持ちます。timeoutと出力上限は故障処理でありsecurity "
        "sandboxではありません。"},
       {"const output = process.runAdvanced(\"my-tool\", [\"--input\", clip.readText()]);", "return output;"}},
      {"process.openAdvanced(target) / process.openAdvanced(target, argumentsArray): boolean",
       {"上級者モード: デスクトップの関連付け起動。 "
        "URL、文書、関連付け対象をデスクトップの既定アプリ (xdg-open) へ渡し、起動要求が受理された場合だけtrueを返します。",
        "既存processへ委譲される場合があるため、対象の終了、exit code、stdout/stderr、timeout、緊急停止は追跡しません。"},
       {"process.openAdvanced(\"report.pdf\");", "return \"起動要求を送信しました\";"}},
      {"net.fetch(url): string",
       {"http / https の GET を実行し、レスポンス本文を返します。"},
       {"const body = net.fetch(\"https://example.com/data.txt\");", "clip.writeText(body);", "return body;"}},
      {"path.join(...segments): string",
       {"OS に合わせてパスを連結します。"},
       {"const filePath = path.join(env.desktop, \"logs\", \"output.txt\");", "return filePath;"}},
      {"env.desktop: string",
       {"ユーザーのデスクトップディレクトリを返します。"},
       {"return env.desktop;"}},
      {"transform.run(transformationId) / transform.run(transformationId, input)",
       {"既存の組み込み変換を呼び出します。ID はマクロ編集画面の一覧を参照してください。"},
       {"const input = clip.readText();",
        "const encoded = transform.run(\"Rararodar.Transformations.Base64EncodeTransformation\", input);",
        "clip.writeText(encoded);", "return encoded;"}},
  };
  return entries;
}

constexpr std::string_view kCautionsHeading = "よくある注意";
// As with kFirstSteps, the size must match the number of bullets. The bullet that starts with a
// lone mark is one element made of several joined literals.
constexpr std::array<std::string_view, 6> kCautions = {
    "• await / async は使えません",
    "• Node.js 標準 API や window / document は使えません",
    "• net.fetch は現時点で GET のみです",
    "• process.run は隔離ブローカー完成まで実行できません",
    "• "
    "上級者process APIは設定のglobal consentと初回実行時の定義承認が必要です。定義承認は、同じコードが動的に生成する将来のtarget/"
    "argumentも承認範囲に含みます",
    "• マクロの最終出力は現時点でテキストのみです",
};

// A template because the minimal example is an array and the API entries hold vectors.
template <typename Lines>
std::string joined_lines(const Lines& lines) {
  std::string text;
  bool first = true;
  for (std::string_view line : lines) {
    // The break goes between lines, with none at the end, and an empty element gives a blank line:
    // "a", "", "b" becomes "a\n\nb". A flag is used rather than a test for empty text, so that an
    // empty first line keeps its break too.
    if (!first) text += '\n';
    first = false;
    text += line;
  }
  return text;
}

// Hands out the ids in reading order; a card's end uses up one number.
class IdCounter {
 public:
  ReferenceBlock text(ReferenceTextKind kind, std::string_view text) {
    // The prefix depends on the kind but the number does not: text and code draw on the same
    // counter, so a code block numbered 11 is followed by a text block numbered 12.
    const std::string_view prefix = kind == ReferenceTextKind::Code ? "host-reference-code-" : "host-reference-text-";
    return {ReferenceBoxKind::None, kind, std::string(prefix) + std::to_string(next_++), std::string(text), {}};
  }
  void end_card() { ++next_; }

 private:
  int next_ = 1;
};

// A box takes no number, since only its children come from IdCounter. Its kind is just the default
// and its id and text stay empty.
ReferenceBlock box(ReferenceBoxKind kind, std::vector<ReferenceBlock> children) {
  return {kind, ReferenceTextKind::Description, {}, {}, std::move(children)};
}

// Ids are handed out when a block is created, not when it is placed, so blocks must be created in
// reading order. The title gets 1, the lead 2, the first card's heading 3 and its five bullets 4
// to 8; the card's end uses up 9 and the next heading gets 10. Adding or removing a block
// renumbers all that follow.
std::vector<ReferenceBlock> build_blocks() {
  IdCounter ids;
  std::vector<ReferenceBlock> column;
  column.push_back(ids.text(ReferenceTextKind::Title, kTitle));
  column.push_back(ids.text(ReferenceTextKind::Lead, kLead));
  std::vector<ReferenceBlock> first_steps{ids.text(ReferenceTextKind::CardHeading, kFirstStepsHeading)};
  for (std::string_view bullet : kFirstSteps) first_steps.push_back(ids.text(ReferenceTextKind::Bullet, bullet));
  column.push_back(box(ReferenceBoxKind::FirstSteps, std::move(first_steps)));
  ids.end_card();
  column.push_back(ids.text(ReferenceTextKind::Heading, "最小例"));
  column.push_back(box(ReferenceBoxKind::Code, {ids.text(ReferenceTextKind::Code, joined_lines(kMinimalExample))}));
  column.push_back(ids.text(ReferenceTextKind::Heading, "API 一覧"));
  for (const ApiEntry& entry : api_entries()) {
    // The signature is created first, so it has the lowest number in its card. For the first API
    // card that is 13, followed by 14 for the description and 15 for the code; 16 is skipped and
    // the next card starts at 17.
    std::vector<ReferenceBlock> card{ids.text(ReferenceTextKind::Signature, entry.signature)};
    for (std::string_view description : entry.descriptions)
      card.push_back(ids.text(ReferenceTextKind::Description, description));
    // An entry without code, such as process.run, gets neither an empty box nor a number for one.
    if (!entry.code_lines.empty())
      card.push_back(box(ReferenceBoxKind::Code, {ids.text(ReferenceTextKind::Code, joined_lines(entry.code_lines))}));
    column.push_back(box(ReferenceBoxKind::Api, std::move(card)));
    ids.end_card();
  }
  column.push_back(ids.text(ReferenceTextKind::Heading, kCautionsHeading));
  // The cautions stand directly in the column, not in a card, so no number is skipped around them.
  for (std::string_view caution : kCautions) column.push_back(ids.text(ReferenceTextKind::Bullet, caution));
  return column;
}

}  // namespace

const std::vector<ReferenceBlock>& host_api_reference_blocks() {
  // Built once, on the first call; the returned reference stays valid until the program's statics
  // are destroyed.
  static const std::vector<ReferenceBlock> blocks = build_blocks();
  return blocks;
}

std::vector<std::string> host_api_reference_entries() {
  std::vector<std::string> names;
  for (const ApiEntry& entry : api_entries()) {
    const std::string_view signature = entry.signature;
    // The name ends at the first "(" or ":", whichever comes first: "clip.readText(): string"
    // gives "clip.readText", and "env.desktop: string", which has no parenthesis, gives
    // "env.desktop". A signature that lists several forms, as process.run does, gives its name
    // once, from the first form. With neither character the whole signature is kept.
    names.emplace_back(signature.substr(0, signature.find_first_of("(:")));
  }
  return names;
}

}  // namespace rararodar
