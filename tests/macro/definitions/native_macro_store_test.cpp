#include "macro/definitions/native_macro_store.h"

#include "macro/definitions/capability_inference.h"
#include "macro/definitions/definition_v2.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> definition_files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    auto name = entry.path().filename().string();
    if (name.starts_with("native-macro-")) names.push_back(name);
  }
  return names;
}

NativeMacroInput macro(std::string id, std::string script = "return clip.readText();") {
  return {std::move(id), "Upper case", "Makes text upper case", std::move(script), {"Text"}, "Text", true};
}

class NativeMacroStoreTest : public ::testing::Test {
 protected:
  test::TempFolder temp{"native-macros"};
  fs::path data = temp.path() / "data";
  fs::path store_file = data / "macro-commands.json";
};

TEST_F(NativeMacroStoreTest, RoundTripsThroughTheFileAndItsDefinition) {
  auto store = NativeMacroStore::load(data);
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->size(), 0u);
  ASSERT_TRUE(store->add(macro("upper")).has_value());
  ASSERT_TRUE(fs::exists(store_file));
  EXPECT_TRUE(read_file(store_file).ends_with("}\n"));

  auto rows = store->list();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].capabilities, (std::set<std::string>{"ClipboardRead", "ProcessExecute"}));
  EXPECT_EQ(rows[0].risk_level, "Medium");
  EXPECT_TRUE(rows[0].definition_file.starts_with("native-macro-upper-"));
  EXPECT_EQ(rows[0].definition_file.size(), std::string("native-macro-upper-").size() + 36 + 5);

  auto reloaded = NativeMacroStore::load(data);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(reloaded->list(), rows);

  // The run path reads the same file back into a definition that hashes.
  auto definition = load_macro_definition_file(store->definition_path("upper"));
  ASSERT_TRUE(definition.has_value());
  EXPECT_EQ(definition->declared_capabilities, (CapabilitySet{Capability::ClipboardRead, Capability::ProcessExecute}));
  EXPECT_TRUE(compute_definition_hash(*definition).has_value());
  fs::path link = data / "linked-definition.json";
  fs::create_symlink(store->definition_path("upper"), link);
  EXPECT_FALSE(load_macro_definition_file(link).has_value());
  EXPECT_FALSE(load_macro_definition_file(data / "missing.json").has_value());
}

TEST_F(NativeMacroStoreTest, RiskFollowsTheInferredCapabilities) {
  struct Case {
    const char* script;
    std::set<std::string> capabilities;
    const char* risk;
  };
  const Case cases[] = {
      {"return 1;", {"ProcessExecute"}, "Low"},
      {"return clip.readText();", {"ClipboardRead", "ProcessExecute"}, "Medium"},
      {"fs.writeText('a', 'b');", {"FileWrite", "ProcessExecute"}, "High"},
      {"net.fetch('http://localhost/');", {"NetworkLoopback", "ProcessExecute"}, "Medium"},
  };
  for (const auto& c : cases) {
    auto check = check_native_macro_input(macro("m", c.script));
    ASSERT_TRUE(check.has_value()) << c.script;
    EXPECT_EQ(check->risk_level, c.risk) << c.script;
    EXPECT_EQ(NameSet(c.capabilities.begin(), c.capabilities.end()), check->capabilities) << c.script;
  }
}

TEST_F(NativeMacroStoreTest, ValidationRefusesEachBrokenField) {
  auto with = [](auto change) {
    NativeMacroInput input = macro("m");
    change(input);
    return check_native_macro_input(input);
  };
  std::string name200;
  for (int i = 0; i < 200; ++i) name200 += "名";
  EXPECT_TRUE(with([&](auto& in) { in.name = "  " + name200 + " "; }).has_value());
  // The limit applies to the trimmed script.
  const std::string largest = "/*" + std::string(max_script_bytes - 4, 'a') + "*/";
  EXPECT_TRUE(with([&](auto& in) { in.script = "  " + largest + "\n"; }).has_value());
  EXPECT_EQ(with([&](auto& in) { in.script = largest + ";"; }).error(), MacroStoreError::InvalidFields);

  struct Case {
    const char* what;
    std::function<void(NativeMacroInput&)> change;
    MacroStoreError error;
  };
  const Case cases[] = {
      {"id with a space", [](auto& in) { in.id = "a b"; }, MacroStoreError::InvalidId},
      {"empty id", [](auto& in) { in.id = ""; }, MacroStoreError::InvalidId},
      {"blank name", [](auto& in) { in.name = " \u3000 "; }, MacroStoreError::InvalidFields},
      {"201-character name", [&](auto& in) { in.name = name200 + "x"; }, MacroStoreError::InvalidFields},
      {"2001-character description", [](auto& in) { in.description = std::string(2001, 'd'); },
       MacroStoreError::InvalidFields},
      {"no input types", [](auto& in) { in.input_types.clear(); }, MacroStoreError::InvalidFields},
      {"unknown input type", [](auto& in) { in.input_types = {"Text", "Rtf"}; }, MacroStoreError::InvalidFields},
      {"Html output", [](auto& in) { in.output_type = "Html"; }, MacroStoreError::InvalidFields},
      {"blank script", [](auto& in) { in.script = "\n\t"; }, MacroStoreError::InvalidFields},
      {"unsupported host call", [](auto& in) { in.script = "clip.copy()"; }, MacroStoreError::ScriptRejected},
      {"unterminated comment", [](auto& in) { in.script = "/* x"; }, MacroStoreError::ScriptRejected},
  };
  for (const auto& c : cases) {
    auto result = with(c.change);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
}

TEST_F(NativeMacroStoreTest, OutsideEditMakesEveryChangeFailUntilReload) {
  auto store = NativeMacroStore::load(data);
  ASSERT_TRUE(store->add(macro("a")).has_value());
  write_file(store_file, read_file(store_file) + " ");
  EXPECT_EQ(store->add(macro("b")).error(), MacroStoreError::ChangedOnDisk);
  EXPECT_EQ(store->update(macro("a")).error(), MacroStoreError::ChangedOnDisk);
  EXPECT_EQ(store->remove("a").error(), MacroStoreError::ChangedOnDisk);
  EXPECT_EQ(store->size(), 1u);

  // A file that appears after an empty load is an outside change too.
  test::TempFolder other{"native-macros-appeared"};
  auto empty = NativeMacroStore::load(other.path());
  ASSERT_TRUE(empty.has_value());
  write_file(other.path() / "macro-commands.json", R"({"schema":"rararodar-native-macros-v1","macros":[]})");
  EXPECT_EQ(empty->add(macro("a")).error(), MacroStoreError::ChangedOnDisk);
}

TEST_F(NativeMacroStoreTest, UpdateAndDeleteKeepExactlyTheReferencedDefinitionFiles) {
  auto store = NativeMacroStore::load(data);
  ASSERT_TRUE(store->add(macro("a")).has_value());
  auto first = definition_files(data);
  ASSERT_EQ(first.size(), 1u);
  auto changed = macro("a", "return clip.readHtml();");
  ASSERT_TRUE(store->update(changed).has_value());
  auto second = definition_files(data);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
  EXPECT_EQ(store->update(macro("missing")).error(), MacroStoreError::NotFound);
  EXPECT_EQ(store->add(macro("a")).error(), MacroStoreError::DuplicateId);
  EXPECT_EQ(store->remove("missing").error(), MacroStoreError::NotFound);
  EXPECT_EQ(store->remove("bad id").error(), MacroStoreError::InvalidId);
  ASSERT_TRUE(store->remove("a").has_value());
  EXPECT_TRUE(definition_files(data).empty());
  EXPECT_TRUE(NativeMacroStore::load(data)->list().empty());
}

TEST_F(NativeMacroStoreTest, LoadRefusesADefinitionFileChangedByOneByteOrReplacedByALink) {
  {
    auto store = NativeMacroStore::load(data);
    ASSERT_TRUE(store->add(macro("a")).has_value());
  }
  fs::path definition = data / definition_files(data)[0];
  std::string original = read_file(definition);

  std::string changed = original;
  changed[changed.find("Medium")] = 'm';
  write_file(definition, changed);
  EXPECT_EQ(NativeMacroStore::load(data).error(), MacroStoreError::Invalid);

  fs::path elsewhere = temp.path() / "elsewhere.json";
  write_file(elsewhere, original);
  fs::remove(definition);
  fs::create_symlink(elsewhere, definition);
  EXPECT_EQ(NativeMacroStore::load(data).error(), MacroStoreError::Invalid);

  fs::remove(definition);
  write_file(definition, original);
  EXPECT_TRUE(NativeMacroStore::load(data).has_value());
}

TEST_F(NativeMacroStoreTest, ParseRefusesBrokenStoreFiles) {
  const std::string entry =
      R"({"id":"a","name":"N","script":"return 1;","inputTypes":["Text"],"outputType":"Text","enabled":true,)"
      R"("capabilities":["ProcessExecute"],"riskLevel":"Low","definitionFile":"native-macro-a-x.json"})";
  auto document = [](std::string macros, std::string schema = "rararodar-native-macros-v1") {
    return R"({"schema":")" + schema + R"(","macros":[)" + macros + "]}";
  };
  auto replace = [](std::string text, std::string_view find, std::string_view with) {
    return text.replace(text.find(find), find.size(), with);
  };
  std::string many;
  for (int i = 0; i < 1025; ++i) {
    if (i) many += ",";
    many += replace(replace(entry, R"("id":"a")", "\"id\":\"a" + std::to_string(i) + "\""), "-a-", "-a" + std::to_string(i) + "-");
  }
  struct Case {
    const char* what;
    std::string text;
    MacroStoreError error;
  };
  const Case cases[] = {
      {"other schema", document(entry, "rararodar-native-macros-v2"), MacroStoreError::Invalid},
      {"1025 entries", document(many), MacroStoreError::Invalid},
      {"the document as an array", R"(["rararodar-native-macros-v1",[]])", MacroStoreError::Invalid},
      {"unknown key", document(replace(entry, "\"enabled\"", "\"extra\":1,\"enabled\"")), MacroStoreError::Invalid},
      {"duplicate id", document(entry + "," + replace(entry, "-a-", "-b-")), MacroStoreError::Invalid},
      {"backslash in the file name", document(replace(entry, "-a-x", "-a\\\\x")), MacroStoreError::Invalid},
      {"control character in the file name", document(replace(entry, "-a-x", "-a\\u0001x")), MacroStoreError::Invalid},
      {"file name without the prefix", document(replace(entry, "native-macro-a-x", "macro-a-x")), MacroStoreError::Invalid},
      {"bad id", document(replace(entry, R"("id":"a")", R"("id":"a/b")")), MacroStoreError::InvalidId},
      {"null description", document(replace(entry, "\"name\":\"N\"", "\"name\":\"N\",\"description\":null")),
       MacroStoreError::Invalid},
  };
  for (const auto& c : cases) {
    auto parsed = parse_macro_commands(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.what;
    EXPECT_EQ(parsed.error(), c.error) << c.what;
  }
  auto parsed = parse_macro_commands(document(entry));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->at("a").description, "");
}

TEST_F(NativeMacroStoreTest, LoadRevalidatesStoredEntries) {
  {
    auto store = NativeMacroStore::load(data);
    ASSERT_TRUE(store->add(macro("a")).has_value());
  }
  std::string text = read_file(store_file);
  auto swap = [&](std::string_view find, std::string_view with) {
    std::string changed = text;
    changed.replace(changed.find(find), find.size(), with);
    write_file(store_file, changed);
    return NativeMacroStore::load(data);
  };
  EXPECT_EQ(swap("\"Upper case\"", "\"Upper case \"").error(), MacroStoreError::Invalid);
  EXPECT_EQ(swap("\"Medium\"", "\"Low\"").error(), MacroStoreError::Invalid);
  EXPECT_EQ(swap("\"outputType\": \"Text\"", "\"outputType\": \"Html\"").error(), MacroStoreError::InvalidFields);
  EXPECT_EQ(swap("{", "[").error(), MacroStoreError::Invalid);
  write_file(store_file, "");
  EXPECT_EQ(NativeMacroStore::load(data).error(), MacroStoreError::Invalid);
  fs::remove(store_file);
  fs::create_directory(store_file);
  EXPECT_EQ(NativeMacroStore::load(data).error(), MacroStoreError::Invalid);
}

}  // namespace
}  // namespace rararodar
