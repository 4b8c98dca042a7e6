// The host API reference page's content: its ids, and that it documents exactly what a macro can call.
#include <gtest/gtest.h>

#include <cctype>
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

int number_of(const std::string& id) { return std::stoi(id.substr(id.rfind('-') + 1)); }

TEST(HostApiReferenceContent, IdsRiseInReadingOrderAndSkipOneAfterEachCard) {
  const auto texts = texts_in_reading_order();
  ASSERT_EQ(texts.size(), 82u);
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
  // One number is skipped after the first-steps card and after every one of the 21 API cards.
  EXPECT_EQ(previous, 104);
  EXPECT_EQ(104 - static_cast<int>(used.size()), 22);
  for (int skipped : {9, 16, 20, 64, 67, 72, 93, 97}) EXPECT_FALSE(used.contains(skipped)) << skipped;
  EXPECT_EQ(texts.front()->text, "JavaScript マクロ Host API リファレンス");
  EXPECT_EQ(texts[9]->id, "host-reference-code-11");
  EXPECT_EQ(texts[9]->text,
            "const input = clip.readText();\nconst output = `Hello, ${input || \"world\"}!`;\n"
            "clip.writeText(output);\nreturn output;");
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

TEST(HostApiReferenceContent, DocumentsExactlyTheHostFunctionsAScriptCanCall) {
  std::set<std::string> offered;
  for (std::string_view operation : kHostOperationNames) offered.insert(script_name_of(operation));
  const std::vector<std::string> entries = host_api_reference_entries();
  const std::set<std::string> documented(entries.begin(), entries.end());
  EXPECT_EQ(documented.size(), entries.size()) << "one card per entry";
  EXPECT_EQ(documented, offered);
  for (const std::string& name : documented) {
    if (name != "env.desktop") {
      EXPECT_TRUE(host_api_capabilities(name).has_value()) << name;
    }
  }
}

TEST(HostApiReferenceContent, NamesThisDesktopAndTheWorkersDefaults) {
  std::string all;
  for (const ReferenceBlock* text : texts_in_reading_order()) all += text->text + "\n";
  EXPECT_EQ(all.find("Windows"), std::string::npos);
  EXPECT_EQ(all.find("cmd.exe"), std::string::npos);
  EXPECT_EQ(all.find("UseShellExecute"), std::string::npos);
  // What the worker gives: ui.message's default title and buttons, the advanced timeout's default.
  EXPECT_NE(all.find("「マクロのメッセージ」"), std::string::npos);
  EXPECT_NE(all.find("\"okCancel\""), std::string::npos);
  EXPECT_NE(all.find("timeoutMs は省略時 10000"), std::string::npos);
  // Functions that give nothing back are not documented as returning a value.
  for (std::string_view signature : {"clip.writeText(text): undefined", "fs.writeText(path, text): undefined",
                                     "browser.open(url): undefined", "clip.saveImage(path): undefined"})
    EXPECT_NE(all.find(signature), std::string::npos) << signature;
}

}  // namespace
}  // namespace rararodar
