// The host API reference page's content: its blocks, ids and the texts it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "macro/definitions/capability_inference.h"
#include "macro/channel/host_operation.h"
#include "ui/host_api_reference.h"

namespace rararodar {
namespace {

void collect_texts(const std::vector<ReferenceBlock>& blocks, std::vector<const ReferenceBlock*>& out) {
  for (const ReferenceBlock& block : blocks) {
    if (block.box == ReferenceBoxKind::None) out.push_back(&block);
    collect_texts(block.children, out);
  }
}

std::vector<const ReferenceBlock*> texts_in_reading_order() {
  std::vector<const ReferenceBlock*> texts;
  collect_texts(host_api_reference_blocks(), texts);
  return texts;
}

const ReferenceBlock* text_with_id(const std::string& id) {
  for (const ReferenceBlock* text : texts_in_reading_order()) {
    if (text->id == id) return text;
  }
  return nullptr;
}

int number_of(const std::string& id) { return std::stoi(id.substr(id.rfind('-') + 1)); }

TEST(HostApiReferenceContent, IdsRiseInReadingOrderAndSkipOneAfterEachCard) {
  const auto texts = texts_in_reading_order();
  ASSERT_EQ(texts.size(), 79u);
  std::set<int> used;
  int previous = 0;
  for (const ReferenceBlock* text : texts) {
    const bool code = text->kind == ReferenceTextKind::Code;
    EXPECT_TRUE(text->id.starts_with(code ? "host-reference-code-" : "host-reference-text-")) << text->id;
    const int number = number_of(text->id);
    EXPECT_GT(number, previous) << text->id;
    previous = number;
    used.insert(number);
  }
  EXPECT_EQ(previous, 100);
  std::set<int> skipped;
  for (int number = 1; number <= 100; ++number) {
    if (!used.contains(number)) skipped.insert(number);
  }
  EXPECT_EQ(skipped, (std::set<int>{9, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 67, 72, 77, 81, 85, 89, 93}));
  EXPECT_EQ(texts.front()->text, "JavaScript マクロ Host API リファレンス");
  EXPECT_EQ(texts[9]->id, "host-reference-code-11");
  EXPECT_EQ(texts[9]->text,
            "const input = clip.readText();\nconst output = `Hello, ${input || \"world\"}!`;\n"
            "clip.writeText(output);\nreturn output;");
}

TEST(HostApiReferenceContent, ColumnHoldsTheFirstStepsCardTwentyApiCardsAndTheCautions) {
  const auto& column = host_api_reference_blocks();
  ASSERT_EQ(column.size(), 33u);
  EXPECT_EQ(column[2].box, ReferenceBoxKind::FirstSteps);
  EXPECT_EQ(column[2].children.size(), 6u);
  EXPECT_EQ(column[4].box, ReferenceBoxKind::Code);
  ASSERT_EQ(column[4].children.size(), 1u);
  EXPECT_EQ(column[26].id, "host-reference-text-94");
  for (size_t i = 27; i < 33; ++i) EXPECT_EQ(column[i].kind, ReferenceTextKind::Bullet) << i;

  std::vector<std::string> shapes;  // per API card: its signature's id, then D per description and C for code
  for (size_t i = 6; i < 26; ++i) {
    ASSERT_EQ(column[i].box, ReferenceBoxKind::Api) << i;
    std::string shape = column[i].children.front().id + ":";
    for (size_t child = 1; child < column[i].children.size(); ++child) {
      const ReferenceBlock& block = column[i].children[child];
      if (block.box == ReferenceBoxKind::Code) {
        ASSERT_EQ(block.children.size(), 1u);
        shape += "C";
      } else {
        EXPECT_EQ(block.kind, ReferenceTextKind::Description);
        shape += "D";
      }
    }
    shapes.push_back(shape);
  }
  EXPECT_EQ(std::ranges::count_if(shapes, [](const std::string& s) { return s.ends_with(":DC"); }), 17);
  EXPECT_TRUE(std::ranges::find(shapes, "host-reference-text-65:D") != shapes.end()) << "process.run: no code";
  EXPECT_TRUE(std::ranges::find(shapes, "host-reference-text-68:DDC") != shapes.end());
  EXPECT_TRUE(std::ranges::find(shapes, "host-reference-text-73:DDC") != shapes.end());
}

// "clipReadText" is clip.readText, "processRunAdvanced" process.runAdvanced, "envDesktop" env.desktop.
std::string script_name_of(std::string_view operation) {
  size_t split = 0;
  while (split < operation.size() && !std::isupper(static_cast<unsigned char>(operation[split]))) ++split;
  std::string name(operation.substr(0, split));
  name += '.';
  name += static_cast<char>(std::tolower(static_cast<unsigned char>(operation[split])));
  name += operation.substr(split + 1);
  return name;
}

TEST(HostApiReferenceContent, DocumentsHostFunctionsAScriptCanCallAllButTheMessage) {
  std::set<std::string> offered;
  for (std::string_view operation : kHostOperationNames) offered.insert(script_name_of(operation));
  const std::vector<std::string> entries = host_api_reference_entries();
  const std::set<std::string> documented(entries.begin(), entries.end());
  EXPECT_EQ(documented.size(), 20u) << "one card per entry";
  std::set<std::string> left_out;
  std::ranges::set_difference(offered, documented, std::inserter(left_out, left_out.end()));
  EXPECT_EQ(left_out, std::set<std::string>{"ui.message"});
  for (const std::string& name : documented) {
    EXPECT_TRUE(offered.contains(name)) << name;
    if (name != "env.desktop") {
      EXPECT_TRUE(host_api_capabilities(name).has_value()) << name;
    }
  }
}

// Word for word, but for the texts that name a facility of another desktop: those say what this one does.
TEST(HostApiReferenceContent, ShowsSignaturesAndDescriptionsWordForWord) {
  const std::pair<const char*, const char*> cases[] = {
      {"host-reference-text-8",
       "• process.runAdvanced / process.openAdvanced "
       "は設定で上級者モードへ同意し、マクロ定義を承認した場合だけ利用可能。現在の利用者権限で動き、sandboxではない"},
      {"host-reference-text-33", "clip.saveImage(path): string"},
      {"host-reference-text-34",
       "現在のクリップボード入力画像を PNG として指定パスへ保存します。画像がファイル由来かメモリ上だけかは host API "
       "が吸収します。戻り値は保存先パスです。"},
      {"host-reference-code-35",
       "const fileName = `clipboard_image_${Date.now()}.png`;\nconst target = path.join(env.desktop, fileName);\n"
       "const saved = clip.saveImage(target);\nclip.writeText(`画像を保存しました:\\n${saved}`);\nreturn saved;"},
      {"host-reference-text-41", "clip.writeText(text): string"},
      {"host-reference-text-42", "最終出力テキストを設定します。戻り値は書き込んだ文字列です。"},
      {"host-reference-text-49", "browser.open(url): string"},
      // The first argument is the file name the dialog starts with, as the program uses it.
      {"host-reference-text-53", "ui.saveFile(defaultFileName): string"},
      {"host-reference-text-54",
       "「名前を付けて保存」ダイアログを表示し、利用者が選択した保存先ファイルパスを返します。最初の引数は、"
       "ダイアログに最初から入っているファイル名です。キャンセル時はマクロを中断します。"},
      {"host-reference-code-55",
       "const input = clip.readText();\nconst target = ui.saveFile(\"rararodar-output.txt\");\n"
       "fs.writeText(target, input);\nreturn target;"},
      {"host-reference-text-58", "フォルダ選択ダイアログを表示し、利用者が選択したフォルダパスを返します。"},
      {"host-reference-text-61", "fs.writeText(path, text): string"},
      {"host-reference-text-69",
       "上級者モード: ユーザー権限・非隔離。 シェルを介さずtargetを起動し、標準出力を返します。PATH探索と、明示した"
       "shやpython等のinterpreterを許可します。引数は配列の要素境界を維持します。"},
      {"host-reference-text-70",
       "現在の利用者と同じファイル・ネットワーク・資格情報への権限を持ちます。timeoutと出力上限は故障処理でありsecurity "
       "sandboxではありません。"},
      {"host-reference-text-74",
       "上級者モード: デスクトップの関連付け起動。 URL、文書、関連付け対象をデスクトップの既定アプリ (xdg-open) "
       "へ渡し、起動要求が受理された場合だけtrueを返します。"},
      {"host-reference-text-75",
       "既存processへ委譲される場合があるため、対象の終了、exit code、stdout/stderr、timeout、緊急停止は追跡しません。"},
      {"host-reference-text-100", "• マクロの最終出力は現時点でテキストのみです"},
  };
  for (const auto& [id, expected] : cases) {
    const ReferenceBlock* text = text_with_id(id);
    ASSERT_NE(text, nullptr) << id;
    EXPECT_EQ(text->text, expected) << id;
  }
}

}  // namespace
}  // namespace rararodar
