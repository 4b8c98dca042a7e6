#include "macro/channel/host_operation.h"
#include "macro_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace rararodar {
namespace {

using K = HostOperationKind;

HostOperation make(K kind, std::string text = {}, std::optional<std::string> second = std::nullopt,
                   std::vector<std::string> texts = {}, uint64_t timeout = 0) {
  HostOperation op;
  op.kind = kind;
  op.text = std::move(text);
  op.second_text = std::move(second);
  op.texts = std::move(texts);
  op.timeout_ms = timeout;
  return op;
}

std::vector<HostOperation> one_of_each() {
  HostOperation message = make(K::UiMessage);
  message.payload = {"Line one\nline two", "Title", MessageButtons::OkCancel};
  return {
      make(K::ClipReadText),
      make(K::ClipFormats),
      make(K::ClipHasFormat, "html"),
      make(K::ClipReadHtml),
      make(K::ClipReadFilePaths),
      make(K::ClipReadImageFile),
      make(K::ClipWriteText, "t\xC3\xA9xt \"quoted\"\n"),
      make(K::PathJoin, {}, std::nullopt, {"/home", "a b"}),
      make(K::EnvDesktop),
      make(K::TransformRun, "upper", std::string("in")),
      make(K::AiPrompt, "summarise"),
      make(K::BrowserOpen, "https://example.invalid/"),
      message,
      make(K::UiSaveFile, {}, std::nullopt, {"name.txt"}),
      make(K::UiSelectFolder, {}, std::nullopt, {}),
      make(K::FsWriteText, "/tmp/out.txt", std::string("body")),
      make(K::ClipSaveImage, "/tmp/i.png"),
      make(K::ProcessRun, "tool", std::string("/work"), {"-a", "b"}, 1000),
      make(K::ProcessRunAdvanced, "tool", std::nullopt, {}, 30000),
      make(K::ProcessOpenAdvanced, "viewer", std::nullopt, {"file"}),
      make(K::NetFetch, "http://127.0.0.1:8080/x"),
  };
}

JsonRecordResult<HostOperation> parse(std::string_view text) {
  return read_whole_json<HostOperation>(text, deserialize_host_operation);
}

// The argument record rewritten as the array of its values, in the order the writer put them.
std::string array_form(const std::string& object_form) {
  auto json = nlohmann::ordered_json::parse(object_form);
  if (json.is_string()) return "{" + json.dump() + ":null}";
  const std::string name = json.begin().key();
  const auto& arguments = json.begin().value();
  nlohmann::ordered_json values = nlohmann::ordered_json::array();
  for (const auto& value : arguments) {
    if (value.is_object()) {  // the message payload, also as an array
      nlohmann::ordered_json inner = nlohmann::ordered_json::array();
      for (const auto& v : value) inner.push_back(v);
      values.push_back(inner);
    } else {
      values.push_back(value);
    }
  }
  return "{" + nlohmann::ordered_json(name).dump() + ":" + values.dump() + "}";
}

TEST(HostOperationWire, EveryOperationRoundTripsInObjectAndArrayForm) {
  const auto operations = one_of_each();
  ASSERT_EQ(operations.size(), 21u);
  for (size_t i = 0; i < operations.size(); ++i) {
    const auto& op = operations[i];
    ASSERT_EQ(static_cast<size_t>(op.kind), i);
    std::string written;
    serialize_host_operation(written, op);
    SCOPED_TRACE(written);
    auto from_object = parse(written);
    ASSERT_TRUE(from_object) << from_object.error().message;
    EXPECT_EQ(*from_object, op);
    auto from_array = parse(array_form(written));
    ASSERT_TRUE(from_array) << array_form(written) << ": " << from_array.error().message;
    EXPECT_EQ(*from_array, op);
    EXPECT_TRUE(validate_host_operation_arguments(op));
  }
}

TEST(HostOperationWire, ReaderRefusesWrongShapes) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {R"("clipReadText")", true},
      {R"({"clipReadText":null})", true},
      {R"({"clipReadText":{}})", false},
      {R"("clipHasFormat")", false},
      {R"("aiPrompt")", false},
      {R"({"aiPrompt":null})", false},
      {R"({"aiPrompt":{"prompt":"a","x":1}})", false},
      {R"({"aiPrompt":{"Prompt":"a"}})", false},
      {R"({"aiPrompt":{"\u0070rompt":"a"}})", true},
      {R"({"aiPrompt":{"prompt":"a"},"aiPrompt":{"prompt":"a"}})", false},
      {R"({})", false},
      {R"({"cliPReadText":null})", false},
      {R"({"transformRun":{"id":"a"}})", true},
      {R"({"transformRun":{"id":"a","input":null}})", true},
      {R"({"transformRun":{"id":"a","input":null,"x":1}})", false},
      {R"({"transformRun":["a"]})", false},
      {R"({"processRun":{"target":"t","arguments":[]}})", false},
      {R"({"processRun":{"target":"t","arguments":[],"timeout_ms":0}})", true},
      {R"({"processRun":{"target":"t","arguments":[1],"timeout_ms":0}})", false},
      {R"({"processRun":{"target":"t","arguments":[],"timeout_ms":1.0}})", false},
      {R"({"processRun":{"target":"t","arguments":[],"timeout_ms":1e3}})", false},
      {R"({"processRun":{"target":"t","arguments":[],"timeout_ms":-1}})", false},
      {R"({"processRun":{"target":"t","arguments":[],"timeout_ms":18446744073709551615}})", true},
      {R"({"processRun":{"target":"t","arguments":[],"timeout_ms":18446744073709551616}})", false},
      {R"({"uiMessage":{"payload":{"text":"a","title":"b","buttons":{"okCancel":null}}}})", true},
      {R"({"uiMessage":{"payload":{"text":"a","title":"b","buttons":{"okCancel":false}}}})", false},
      {R"({"uiMessage":{"payload":{"text":"a","title":"b","buttons":"Ok"}}})", false},
      {R"({"uiMessage":{"payload":{"text":"a","title":"b","buttons":" ok"}}})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text).has_value(), c.accepted) << c.text;
  const auto no_input = parse(R"({"transformRun":{"id":"a"}})");
  ASSERT_TRUE(no_input);
  EXPECT_FALSE(no_input->second_text);
}

TEST(HostOperationLimits, BoundariesOfTheArgumentCheck) {
  auto run = [](uint64_t timeout, std::string target = "t") {
    return make(K::ProcessRun, std::move(target), std::nullopt, {}, timeout);
  };
  struct Case {
    const char* name;
    HostOperation op;
    bool valid;
  };
  const Case cases[] = {
      {"timeout 999", run(999), false},
      {"timeout 1000", run(1000), true},
      {"timeout 30000", run(30000), true},
      {"timeout 30001", run(30001), false},
      {"target of spaces", run(1000, "   "), false},
      {"target of one letter", run(1000, "x"), true},
      {"64 segments", make(K::PathJoin, {}, std::nullopt, std::vector<std::string>(64, "s")), true},
      {"65 segments", make(K::PathJoin, {}, std::nullopt, std::vector<std::string>(65, "s")), false},
      {"no segments", make(K::PathJoin), true},
      {"save args at the total",
       make(K::UiSaveFile, {}, std::nullopt, std::vector<std::string>(4, std::string(65536, 'a'))), true},
      {"save args one over",
       make(K::UiSaveFile, {}, std::nullopt,
            {std::string(65537, 'a'), std::string(65536, 'a'), std::string(65536, 'a'), std::string(65536, 'a')}),
       false},
      {"write text with NUL", make(K::ClipWriteText, std::string("a\0b", 3)), false},
      {"empty prompt", make(K::AiPrompt, ""), false},
      {"transform id of 257", make(K::TransformRun, std::string(257, 'i')), false},
      {"message title with line break",
       [] {
         auto op = make(K::UiMessage);
         op.payload = {"text", "two\nlines", MessageButtons::Ok};
         return op;
       }(),
       false},
      {"fetch of a file URL", make(K::NetFetch, "file:///etc/passwd"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(validate_host_operation_arguments(c.op), c.valid) << c.name;
}

TEST(HostOperationNames, VariantsAndProcessRunKeysAreFoundByExactName) {
  EXPECT_EQ(host_operation_variant_index("clipReadText"), K::ClipReadText);
  EXPECT_EQ(host_operation_variant_index("netFetch"), K::NetFetch);
  const auto unknown = host_operation_variant_index("ClipReadText");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, JsonRecordErrorKind::UnknownVariant);
  EXPECT_NE(unknown.error().message.find("`clipReadText`, `clipFormats`"), std::string::npos);
  EXPECT_NE(unknown.error().message.find("`netFetch`"), std::string::npos);
  const char* keys[] = {"target", "arguments", "working_directory", "timeout_ms"};
  for (uint8_t i = 0; i < 4; ++i) EXPECT_EQ(process_run_field_index(keys[i]), i) << keys[i];
  for (const char* bad : {"Target", "workingDirectory", "timeout"}) {
    const auto refused = process_run_field_index(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind, JsonRecordErrorKind::UnknownField) << bad;
  }
}

TEST(HostOperationRequirements, NamesFollowTheOperationAndItsArguments) {
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(operation_requirements(make(K::TransformRun, "x.ai")), (Names{"ClipboardRead", "ClipboardWrite", "AiTextGeneration"}));
  EXPECT_EQ(operation_requirements(make(K::TransformRun, ".ai")), (Names{"ClipboardRead", "ClipboardWrite", "AiTextGeneration"}));
  EXPECT_EQ(operation_requirements(make(K::TransformRun, "ai")), (Names{"ClipboardRead", "ClipboardWrite"}));
  EXPECT_EQ(operation_requirements(make(K::TransformRun, "x.AI")), (Names{"ClipboardRead", "ClipboardWrite"}));
  EXPECT_EQ(operation_requirements(make(K::ClipSaveImage, "p")), (Names{"ClipboardRead", "FileWrite"}));
  EXPECT_EQ(operation_capability_name(make(K::ClipSaveImage, "p")), "FileWrite");
  EXPECT_EQ(operation_capability_name(make(K::TransformRun, "x.ai")), "ClipboardRead");
  EXPECT_EQ(operation_requirements(make(K::PathJoin)), (Names{"path.join"}));
  struct Fetch {
    const char* url;
    std::string_view needs;
  };
  const Fetch fetches[] = {{"http://127.0.0.1/", "NetworkLoopback"},
                           {"https://127.255.0.1:9/x", "NetworkLoopback"},
                           {"http://[::1]:80/", "NetworkLoopback"},
                           {"http://localhost/", "NetworkHttp"},
                           {"http://10.0.0.1/", "NetworkHttp"}};
  for (const auto& f : fetches) EXPECT_EQ(operation_requirements(make(K::NetFetch, f.url)), Names{f.needs}) << f.url;
  EXPECT_FALSE(declares_sensitive_capability({"ClipboardRead", "NetworkLoopback"}));
  EXPECT_TRUE(declares_sensitive_capability({"ClipboardRead", "FileWrite", "NetworkLoopback"}));
}

}  // namespace
}  // namespace rararodar
