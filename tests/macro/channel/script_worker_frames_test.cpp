/*
 * Tests the frames that pass between the main process and a script worker: the bootstrap frame
 * that starts the worker, the script request inside it, and the response that comes back. Parsing
 * checks structure only. The values are judged afterwards by accept_bootstrap,
 * script_request_acceptable and accept_script_response, so most tests alter one field of a good
 * sample and look at the verdict.
 */
#include "macro/channel/script_worker_frames.h"
#include "macro_test_support.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using test::kLaunchId;

const std::string kSecretHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Returns a frame that accept_bootstrap takes when called with parent process 4242, kLaunchId and
// a clock at most 30000 ms before the deadline. Tests change a copy, so a refusal can be traced to
// the one field they touched.
BootstrapFrame sample_bootstrap(uint64_t deadline = 40000) {
  BootstrapFrame frame;
  frame.schema = std::string(kScriptBootstrapSchema);
  frame.request = {std::string(kScriptRequestSchema), std::string(64, 'e'), "return 1;", "input", std::nullopt};
  frame.rpc.secret_hex = kSecretHex;
  frame.rpc.launch_id = kLaunchId;
  frame.rpc.request_id = 1;
  frame.rpc.parent_process_id = 4242;
  frame.rpc.binding = test::sample_binding(deadline);
  return frame;
}

TEST(BootstrapFrame, RoundTripsAndRefusesSchemaExtraKeysAndRepeats) {
  const std::string bytes = serialize_bootstrap_frame(sample_bootstrap());
  auto parsed = parse_bootstrap_frame(bytes);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->rpc.secret_hex, kSecretHex);
  EXPECT_EQ(parsed->rpc.binding, test::sample_binding(40000));
  EXPECT_FALSE(parsed->request.rpc_bootstrap);
  EXPECT_TRUE(parse_bootstrap_frame(bytes + "\n"));

  // The second case appends the rpc member again: the text after the six characters of "rpc": runs
  // through the frame's closing brace, so the result is well-formed JSON with a repeated key.
  const std::string cases[] = {
      bytes.substr(0, bytes.size() - 1) + ",\"extra\":1}",
      bytes.substr(0, bytes.size() - 1) + ",\"rpc\":" + bytes.substr(bytes.find("\"rpc\":") + 6),
      bytes + "{}",
  };
  for (const auto& text : cases) EXPECT_FALSE(parse_bootstrap_frame(text)) << text.substr(0, 80);

  // The request's optional member may be left out, in object and in array form.
  std::string without = bytes;
  // 20 is the length of ,"rpcBootstrap":null and must change if that text does.
  without.erase(without.find(",\"rpcBootstrap\":null"), 20);
  EXPECT_TRUE(parse_bootstrap_frame(without));
  // Positional form, with dummy texts that pass because only the structure is read. The capability
  // list b, a, b collapses into a set of two.
  auto array_request = parse_bootstrap_frame(
      R"({"schema":"s","request":["s","r","x","i"],"rpc":["ab","cd",1,2,["h","e",["b","a","b"],3]]})");
  ASSERT_TRUE(array_request) << array_request.error().message;
  EXPECT_EQ(array_request->rpc.binding.declared_capabilities, (std::set<std::string>{"a", "b"}));
  // This request array stops before the input, which is required; only the last member may be left
  // out. The frame after it has 4294967296 as parent process id, one more than 32 bits can hold.
  EXPECT_FALSE(parse_bootstrap_frame(R"({"schema":"s","request":["s","r","x"],"rpc":["ab","cd",1,2,["h","e",[],3]]})"));
  EXPECT_FALSE(parse_bootstrap_frame(
      R"({"schema":"s","request":["s","r","x","i"],"rpc":["ab","cd",1,4294967296,["h","e",[],3]]})"));
}

TEST(BootstrapFrame, WorkerChecksBeforeTheHandshake) {
  // The clock is an argument of accept_bootstrap, so deadlines are exact here. Keep this a
  // constant: the lambdas below read it without capturing it.
  const uint64_t now = 10000;
  struct Case {
    const char* name;
    std::function<void(BootstrapFrame&)> change;
    bool accepted;
  };
  std::string upper_id = kLaunchId;
  for (auto& c : upper_id) c = static_cast<char>(std::toupper(c));
  // Each change is applied to a fresh frame whose deadline is 20000 ms ahead. A deadline must lie
  // after now and at most 30000 ms ahead, so 40000 passes while 10000 and 40001 do not. The secret
  // may be in upper case, but the launch id may not.
  const Case cases[] = {
      {"as sent", [](BootstrapFrame&) {}, true},
      {"schema off by its last character", [](BootstrapFrame& f) { f.schema.back() = '2'; }, false},
      {"another parent", [](BootstrapFrame& f) { f.rpc.parent_process_id = 1; }, false},
      {"launch id in upper case", [&](BootstrapFrame& f) { f.rpc.launch_id = upper_id; }, false},
      {"request carries its own bootstrap", [](BootstrapFrame& f) { f.request.rpc_bootstrap = f.rpc; }, false},
      {"deadline now", [](BootstrapFrame& f) { f.rpc.binding.deadline_monotonic_ms = now; }, false},
      {"deadline 30001 ms ahead", [](BootstrapFrame& f) { f.rpc.binding.deadline_monotonic_ms = now + 30001; }, false},
      {"deadline 30000 ms ahead", [](BootstrapFrame& f) { f.rpc.binding.deadline_monotonic_ms = now + 30000; }, true},
      {"secret in upper case",
       [](BootstrapFrame& f) {
         for (auto& c : f.rpc.secret_hex) c = static_cast<char>(std::toupper(c));
       },
       true},
      {"secret of zeros", [](BootstrapFrame& f) { f.rpc.secret_hex = std::string(64, '0'); }, false},
      {"secret of 63 digits", [](BootstrapFrame& f) { f.rpc.secret_hex.pop_back(); }, false},
  };
  for (const auto& c : cases) {
    BootstrapFrame frame = sample_bootstrap(now + 20000);
    c.change(frame);
    const auto accepted = accept_bootstrap(frame, 4242, kLaunchId, now);
    EXPECT_EQ(accepted.has_value(), c.accepted) << c.name;
    // accept_bootstrap changes the frame it is given: afterwards no character of the secret's hex
    // text is left, whether the frame was accepted or refused. Copy anything still needed from it
    // beforehand.
    EXPECT_EQ(frame.rpc.secret_hex.find_first_not_of('\0'), std::string::npos) << c.name << ": secret text not wiped";
  }
  // Needs a new frame, because those used in the loop have lost their secret. The time left is
  // 30000 - 10000 = 20000 ms.
  BootstrapFrame frame = sample_bootstrap(now + 20000);
  EXPECT_EQ(accept_bootstrap(frame, 4242, kLaunchId, now)->remaining_ms, 20000u);
}

TEST(ScriptRequest, LimitsOfScriptAndInput) {
  // Sits exactly on both size limits, so a single added byte tips either one over. The request id
  // is in upper case, which is allowed.
  ScriptRequest request{std::string(kScriptRequestSchema), std::string(64, 'A'), std::string(kScriptMaxBytes, 's'),
                        std::string(kScriptInputMaxBytes, 'i'), std::nullopt};
  EXPECT_TRUE(script_request_acceptable(request));
  auto longer_script = request;
  longer_script.script.push_back('s');
  auto longer_input = request;
  longer_input.input.push_back('i');
  auto empty_script = request;
  empty_script.script.clear();
  auto empty_input = request;
  empty_input.input.clear();
  auto bad_id = request;
  bad_id.request_id.back() = 'g';
  EXPECT_FALSE(script_request_acceptable(longer_script));
  EXPECT_FALSE(script_request_acceptable(longer_input));
  EXPECT_FALSE(script_request_acceptable(empty_script));
  EXPECT_TRUE(script_request_acceptable(empty_input));
  EXPECT_FALSE(script_request_acceptable(bad_id));
}

TEST(ScriptResponse, OutputLimitsAndTheMainProcessAcceptance) {
  const std::string id(64, 'e');
  const auto exact = script_response_for(id, std::string(kScriptOutputMaxBytes, 'o'), std::nullopt);
  EXPECT_EQ(accept_script_response(exact, id)->size(), kScriptOutputMaxBytes);
  // One byte too many does not make the builder fail. It yields a response carrying an error code,
  // which the main process turns into OutputTooLarge.
  const auto over = script_response_for(id, std::string(kScriptOutputMaxBytes + 1, 'o'), std::nullopt);
  EXPECT_EQ(over.error_code, "macro_script_output_too_large");
  EXPECT_EQ(accept_script_response(over, id).error(), ScriptErrorCode::OutputTooLarge);

  const auto parsed = parse_script_response(serialize_script_response(exact));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->text, exact.text);
  EXPECT_TRUE(parse_script_response(R"(["s","r",null,"e"])"));
  // Unlike the request array, the response array cannot be cut short; a missing text or error code
  // has to be written as null.
  EXPECT_FALSE(parse_script_response(R"(["s","r",null])"));

  // A response has to be either a text or an error. One with both counts as a broken worker, and
  // so does a timeout reported by the worker, whereas an evaluation failure is passed on as such.
  ScriptResponse both{std::string(kScriptResponseSchema), id, "t", "macro_script_evaluation_failed"};
  ScriptResponse timed_out{std::string(kScriptResponseSchema), id, std::nullopt, "macro_script_timed_out"};
  ScriptResponse failed{std::string(kScriptResponseSchema), id, std::nullopt, "macro_script_evaluation_failed"};
  EXPECT_EQ(accept_script_response(both, id).error(), ScriptErrorCode::WorkerUnavailable);
  EXPECT_EQ(accept_script_response(timed_out, id).error(), ScriptErrorCode::WorkerUnavailable);
  EXPECT_EQ(accept_script_response(failed, id).error(), ScriptErrorCode::EvaluationFailed);
  EXPECT_EQ(accept_script_response(exact, std::string(64, 'f')).error(), ScriptErrorCode::WorkerUnavailable);
}

}  // namespace
}  // namespace rararodar
