/*
 * Runs small scripts through evaluate_macro_script inside the test process and checks both what
 * comes back and what the script asked of its host. RecordingHost takes the host's place: it
 * stores each operation and answers from a queue, so a test loads the answers first, runs the
 * script and then compares the recorded calls. ScriptEngineTest supplies that host and tight
 * limits to run(). Scripts that catch an error return its name or message as text, which lets a
 * test read errors from inside the engine as ordinary output.
 */
#include "macro/script_engine/script_engine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <deque>
#include <string>
#include <vector>

namespace rararodar::test {
namespace {

using namespace std::chrono_literals;

// One application object serves all tests, since Qt allows a single one per process. argc and argv
// are static because QCoreApplication keeps referring to them for as long as it lives.
QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "script_engine_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Records every operation and answers from a queue (an empty queue answers with the text "r").
class RecordingHost final : public ScriptHostCaller {
 public:
  std::expected<std::optional<HostValue>, HostCallFailed> call(const HostOperation& operation) override {
    // Recorded before an answer is chosen, so a call that fails is in the list too.
    calls.push_back(operation);
    if (answers.empty()) return std::optional<HostValue>(HostValue{.text = "r"});
    auto next = answers.front();
    answers.pop_front();
    return next;
  }
  void answer_text(std::string text) { answers.push_back(std::optional<HostValue>(HostValue{.text = std::move(text)})); }
  void fail_next() { answers.push_back(std::unexpected(HostCallFailed{})); }

  std::vector<HostOperation> calls;
  std::deque<std::expected<std::optional<HostValue>, HostCallFailed>> answers;
};

class ScriptEngineTest : public ::testing::Test {
 protected:
  // Creates the application before the first engine runs; later calls find it already there.
  void SetUp() override { (void)application(); }
  std::expected<std::string, ScriptErrorCode> run(std::string_view script, std::string_view input = "in") {
    return evaluate_macro_script(script, input, host, limits);
  }
  RecordingHost host;
  // Small enough to be hit on purpose: recursion 100 deep fails where 40 deep passes, and an
  // endless loop uses up the 300 ms.
  ScriptEngineLimits limits{.call_depth = 64, .evaluation_budget = 300ms};
};

TEST_F(ScriptEngineTest, ResultRules) {
  struct Case {
    std::string_view script;
    std::optional<std::string_view> output;  // none: evaluation fails
  };
  // A result of undefined or null gives back the input. Other values become text by the usual
  // JavaScript conversion, so a conversion that throws fails the run. A lone surrogate has no
  // UTF-8 form and comes out as the six characters of its escape, while a full pair becomes the
  // four bytes of one character. The last loop shows that a script cannot catch its way past the
  // budget.
  const Case cases[] = {
      {"return 42", "42"},
      {"", "in"},
      {"return undefined", "in"},
      {"return null", "in"},
      {"return {a: 1}", "[object Object]"},
      {"return input.toUpperCase()", "IN"},
      {"return new Error('kept')", "Error: kept"},
      {"return Promise.resolve(1)", "[object Promise]"},
      {"return '\\uD800x'", "\\uD800x"},
      {"return '\\uD83D\\uDE00'", "\xF0\x9F\x98\x80"},
      {"return Symbol('s')", std::nullopt},
      {"return {toString() { throw 1; }}", std::nullopt},
      {"throw new Error('no')", std::nullopt},
      {"return (", std::nullopt},
      {"input = 'changed'; return input", "in"},
      {"function f(n) { return n === 0 ? 0 : 1 + f(n - 1); } return f(40)", "40"},
      {"function f(n) { return n === 0 ? 0 : 1 + f(n - 1); } return f(100)", std::nullopt},
      {"for (;;) {}", std::nullopt},
      {"for (;;) { try { while (true) {} } catch (e) {} }", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = run(c.script);
    if (c.output) {
      ASSERT_TRUE(result.has_value()) << c.script;
      EXPECT_EQ(*result, *c.output) << c.script;
    } else {
      // `*result` is evaluated only when the assertion fails, which is when a value exists.
      ASSERT_FALSE(result.has_value()) << c.script << " gave " << *result;
      EXPECT_EQ(result.error(), ScriptErrorCode::EvaluationFailed) << c.script;
    }
  }
}

TEST_F(ScriptEngineTest, TimeSpentWaitingForTheHostDoesNotCountAgainstTheBudget) {
  class SlowHost final : public ScriptHostCaller {
   public:
    std::expected<std::optional<HostValue>, HostCallFailed> call(const HostOperation&) override {
      std::this_thread::sleep_for(200ms);  // the slow host under test
      return std::optional<HostValue>(HostValue{.text = "x"});
    }
  } slow;
  // Three reads at 200 ms make 600 ms of waiting, twice the 300 ms budget, so the run passes only
  // if the clock stands still during host calls.
  const auto result = evaluate_macro_script("let s = ''; for (let i = 0; i < 3; i++) s += clip.readText(); return s",
                                            "in", slow, limits);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "xxx");
}

TEST_F(ScriptEngineTest, ArgumentsBecomeTheOperationsTexts) {
  // A missing argument to writeText is converted like any other value and becomes `undefined`. For
  // transform.run a missing or null second argument leaves second_text unset, while 5 becomes `5`.
  ASSERT_TRUE(run("clip.writeText(); clip.writeText(12); transform.run('t'); transform.run('t', null);"
                  "transform.run('t', 5); fs.writeText('/p', 'x'); path.join('a', 2, 'c');"
                  "ui.saveFile('a', 'b'); ui.selectFolder(); net.fetch('https://h/'); clip.hasFormat('html')")
                  .has_value());
  using K = HostOperationKind;
  // Asserted rather than expected, because the indexing below needs all eleven entries.
  ASSERT_EQ(host.calls.size(), 11u);
  EXPECT_EQ(host.calls[0], (HostOperation{.kind = K::ClipWriteText, .text = "undefined"}));
  EXPECT_EQ(host.calls[1], (HostOperation{.kind = K::ClipWriteText, .text = "12"}));
  EXPECT_EQ(host.calls[2], (HostOperation{.kind = K::TransformRun, .text = "t"}));
  EXPECT_EQ(host.calls[3], (HostOperation{.kind = K::TransformRun, .text = "t"}));
  EXPECT_EQ(host.calls[4], (HostOperation{.kind = K::TransformRun, .text = "t", .second_text = "5"}));
  EXPECT_EQ(host.calls[5], (HostOperation{.kind = K::FsWriteText, .text = "/p", .second_text = "x"}));
  EXPECT_EQ(host.calls[6], (HostOperation{.kind = K::PathJoin, .texts = {"a", "2", "c"}}));
  EXPECT_EQ(host.calls[7], (HostOperation{.kind = K::UiSaveFile, .texts = {"a", "b"}}));
  EXPECT_EQ(host.calls[8], (HostOperation{.kind = K::UiSelectFolder}));
  EXPECT_EQ(host.calls[9], (HostOperation{.kind = K::NetFetch, .text = "https://h/"}));
  EXPECT_EQ(host.calls[10], (HostOperation{.kind = K::ClipHasFormat, .text = "html"}));
}

TEST_F(ScriptEngineTest, ConversionErrorsAreThrownBeforeAnyHostCall) {
  // The four closures pass a symbol, a string, 65 elements and a plain object. The loop records
  // `none` if a call goes through, so the joined text shows the outcome of each in order.
  const auto result = run(
      "const out = [];"
      "for (const f of [() => clip.writeText(Symbol()), () => process.run('t', 'x'),"
      "                 () => process.run('t', new Array(65)), () => process.openAdvanced('t', {})]) {"
      "  try { f(); out.push('none'); } catch (e) { out.push(e.name + ':' + e.message); }"
      "}"
      "return out.join('|')");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result,
            "TypeError:Cannot convert a symbol to a string.|TypeError:process arguments must be an array|"
            "RangeError:process argument count rejected|TypeError:process arguments must be an array");
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ScriptEngineTest, ProcessArgumentsAndTimeouts) {
  // process.run falls back to 15000 ms and runAdvanced to 10000, while openAdvanced is given no
  // timeout. null counts as left out for the arguments and for the timeout.
  ASSERT_TRUE(run("process.run('t', [1, true]); process.run('t', [], '/w', 2500); process.runAdvanced('t');"
                  "process.run('t', null, undefined, null); process.openAdvanced('t', ['a'])")
                  .has_value());
  using K = HostOperationKind;
  ASSERT_EQ(host.calls.size(), 5u);
  EXPECT_EQ(host.calls[0], (HostOperation{.kind = K::ProcessRun, .text = "t", .texts = {"1", "true"}, .timeout_ms = 15000}));
  EXPECT_EQ(host.calls[1],
            (HostOperation{.kind = K::ProcessRun, .text = "t", .second_text = "/w", .timeout_ms = 2500}));
  EXPECT_EQ(host.calls[2], (HostOperation{.kind = K::ProcessRunAdvanced, .text = "t", .timeout_ms = 10000}));
  EXPECT_EQ(host.calls[3], (HostOperation{.kind = K::ProcessRun, .text = "t", .timeout_ms = 15000}));
  EXPECT_EQ(host.calls[4], (HostOperation{.kind = K::ProcessOpenAdvanced, .text = "t", .texts = {"a"}}));

  // JavaScript treats these as numbers, but none is a whole, non-negative count of milliseconds.
  for (std::string_view bad : {"1.5", "-1", "NaN", "Infinity"}) {
    // Drops the calls of the successful script above, which would otherwise fail the emptiness
    // check.
    host.calls.clear();
    const auto result = run(std::string("try { process.run('t', [], null, ") + std::string(bad) +
                            "); return 'sent'; } catch (e) { return e.message; }");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "process timeout rejected") << bad;
    EXPECT_TRUE(host.calls.empty());
  }
}

TEST_F(ScriptEngineTest, MessageRules) {
  host.answer_text("cancel");
  ASSERT_EQ(run("return ui.message('a\\tb\\nc')"), "cancel");
  ASSERT_EQ(host.calls.size(), 1u);
  // Tab and newline are kept in the text, and a title that is left out becomes the default one.
  EXPECT_EQ(host.calls[0].payload,
            (MessagePayload{.text = "a\tb\nc", .title = std::string(kDefaultMessageTitle), .buttons = MessageButtons::Ok}));

  host.calls.clear();
  host.answer_text("ok");
  ASSERT_EQ(run("return ui.message('x', 'T', 'okCancel')"), "ok");
  EXPECT_EQ(host.calls.at(0).payload, (MessagePayload{.text = "x", .title = "T", .buttons = MessageButtons::OkCancel}));

  // A title passed as undefined is refused although leaving it out is fine. A line break is
  // refused in the title but allowed in the text, and 16385 characters are too long for the text.
  const char* refused[] = {"ui.message('a', undefined)",
                           "ui.message()",
                           "ui.message('a', 'b', 'ok', 1)",
                           "ui.message('')",
                           "ui.message('x'.repeat(16385))",
                           "ui.message('a', 'line\\nbreak')",
                           "ui.message(5)",
                           "ui.message('a', 'b', 'yes')",
                           "ui.message('\\uD800')",
                           "ui.message('bidi\\u202E')"};
  for (const char* call : refused) {
    host.calls.clear();
    const auto result =
        run(std::string("try { ") + call + "; return 'sent'; } catch (e) { return e.name + ':' + e.message; }");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "TypeError:message request rejected") << call;
    EXPECT_TRUE(host.calls.empty()) << call;
  }

  host.calls.clear();
  // An answer that is no known choice is rejected after the call, so here the host has been asked.
  host.answer_text("maybe");
  EXPECT_EQ(run("try { ui.message('x'); } catch (e) { return e.message; }"), "message request rejected");
}

TEST_F(ScriptEngineTest, FailedOrUnusableAnswersThrowHostCallRejected) {
  struct Case {
    std::string_view call;
    std::expected<std::optional<HostValue>, HostCallFailed> answer;
  };
  // The unusable answers either have the wrong kind, a Bool where text is due, or hold no value at
  // all. Scripts get one message for all of these and cannot tell them apart.
  const Case cases[] = {
      {"clip.writeText('x')", std::unexpected(HostCallFailed{})},
      {"clip.readText()", std::unexpected(HostCallFailed{})},
      {"clip.readText()", std::optional<HostValue>(HostValue{.kind = HostValueKind::Bool, .flag = true})},
      {"clip.formats()", std::optional<HostValue>{}},
      {"env.desktop", std::optional<HostValue>{}},
  };
  for (const auto& c : cases) {
    // Replaces the whole queue, so an answer left by an earlier case cannot reach this one.
    host.answers = {c.answer};
    const auto result = run(std::string("try { ") + std::string(c.call) +
                            "; return 'ok'; } catch (e) { return e.name + ':' + e.message; }");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "Error:host call rejected") << c.call;
  }
  // Queued in the order of the script's calls: formats() takes the list and hasFormat() the false.
  host.answers = {std::optional<HostValue>(HostValue{.kind = HostValueKind::TextArray, .texts = {"text", "html"}}),
                  std::optional<HostValue>(HostValue{.kind = HostValueKind::Bool, .flag = false})};
  EXPECT_EQ(run("return JSON.stringify([clip.formats(), clip.hasFormat('x')])"), R"([["text","html"],false])");
}

TEST_F(ScriptEngineTest, EnvIsFrozenAndEachReadAsksTheHost) {
  // Two equal answers, one for each read, so `a === b` holds although the host is asked twice.
  host.answer_text("/home/u/Desktop");
  host.answer_text("/home/u/Desktop");
  // The assignments are ignored without an exception; had one thrown, there would be no result.
  // The typeof check shows that this helper name is not visible to scripts.
  const auto result = run(
      "env = 1; env.desktop = 'x'; const a = env.desktop; const b = env.desktop;"
      "return [a === b, typeof __rararodarEnvDesktop, Object.isFrozen(env)].join()");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "true,undefined,true");
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[1].kind, HostOperationKind::EnvDesktop);
}

TEST_F(ScriptEngineTest, HostObjectsCannotBeReplaced) {
  host.answer_text("from host");
  // If the assignment took effect the result would be `fake`, and if the delete did, the last call
  // would throw. Neither does, so the host's answer arrives.
  const auto result = run("clip = { readText: () => 'fake' }; delete this.clip; return clip.readText()");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "from host");
}

}  // namespace
}  // namespace rararodar::test
