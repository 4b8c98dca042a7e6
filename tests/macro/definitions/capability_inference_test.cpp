/*
 * Tests the scan that derives a script's capabilities from its text without running it. The
 * tokenizer splits the script, calls on host objects are picked out of the tokens, and each one
 * adds its name and the capabilities it needs. The scan knows nothing of scopes or values, so in
 * doubt it reports the broader need. A script it cannot read to the end, or one that calls an
 * unsupported host member, gives an error instead of a partial result.
 */
#include "macro/definitions/capability_inference.h"

#include <gtest/gtest.h>

#include <string>

namespace rararodar {
namespace {

using C = Capability;
using Kind = ScriptAnalysisError::Kind;

TEST(CapabilityInference, FindsHostCallsInEveryWrittenForm) {
  struct Case {
    const char* what;
    std::string script;
    CapabilitySet capabilities;
    std::set<std::string> names;
  };
  // Code counts wherever it can run, including inside ${ } in a template, but not in strings,
  // comments or plain template text. In the case with braces, neither the } in the string nor the
  // one closing the object literal may end the expression, or ai.prompt would be missed. Shadowed
  // names and obj.clip count as host calls because only the tokens are compared. Some calls add a
  // name but no capability.
  const Case cases[] = {
      {"dot call", "clip.readText()", {C::ClipboardRead}, {"clip.readText"}},
      {"double-quoted member", R"(clip["readText"]())", {C::ClipboardRead}, {"clip.readText"}},
      {"single-quoted member", "clip['readText'] ()", {C::ClipboardRead}, {"clip.readText"}},
      {"property read without call", "const f = clip.readText; f", {}, {}},
      {"call inside a string", "let s = 'clip.readText()';", {}, {}},
      {"call inside a line comment", "// clip.readText()\nreturn 1;", {}, {}},
      {"call inside a block comment", "/* clip.readText() */ return 1;", {}, {}},
      {"call inside template text", "`clip.readText()`", {}, {}},
      {"call inside a template expression", "`a ${clip.readText()} b`", {C::ClipboardRead}, {"clip.readText"}},
      {"braces and strings inside an expression", "`${ {a:'}'}.a + ai.prompt(\"x\") }`", {C::AiTextGeneration},
       {"ai.prompt"}},
      {"shadowed host object still counts", "const clip = {}; clip.writeText('x')", {C::ClipboardWrite},
       {"clip.writeText"}},
      {"member named like a host object", "obj.clip.readText()", {C::ClipboardRead}, {"clip.readText"}},
      {"transform.run adds both", "transform.run('x', y)", {C::ClipboardRead, C::ClipboardWrite}, {"transform.run"}},
      {"names without capabilities", "browser.open(u); path.join(a, b)", {}, {"browser.open", "path.join"}},
      {"saving an image writes a file", "clip.saveImage()", {C::ClipboardRead, C::FileWrite}, {"clip.saveImage"}},
      {"environment reads are not calls", "env.desktop; input; ui.message", {}, {}},
      {"escaped quote stays inside the literal", R"('a\'clip.readText()')", {}, {}},
      {"process kinds", "process.run(a,[]); process.runAdvanced(a,[]); process.openAdvanced(a,[])",
       {C::ProcessExecute, C::ProcessExecuteAdvanced, C::ProcessOpenAdvanced},
       {"process.run", "process.runAdvanced", "process.openAdvanced"}},
  };
  for (const auto& c : cases) {
    auto analysis = infer_script_capabilities(c.script);
    ASSERT_TRUE(analysis.has_value()) << c.what;
    EXPECT_EQ(analysis->capabilities, c.capabilities) << c.what;
    EXPECT_EQ(analysis->host_api_names, c.names) << c.what;
  }
}

TEST(CapabilityInference, NetworkFetchIsLoopbackOnlyForPlainLocalUrls) {
  struct Case {
    const char* argument;
    Capability expected;
  };
  const Case cases[] = {
      {"'http://localhost:8080/path?q'", C::NetworkLoopback},
      {"'http://LocalHost/'", C::NetworkLoopback},
      {"\"https://127.0.0.1\"", C::NetworkLoopback},
      {"'http://[::1]:3000/x'", C::NetworkLoopback},
      {"'http://127.0.0.1#frag'", C::NetworkLoopback},
      {"url", C::NetworkHttp},
      {"'HTTP://localhost/'", C::NetworkHttp},
      {"'http://127.0.0.2/'", C::NetworkHttp},
      {"'http://[0:0:0:0:0:0:0:1]/'", C::NetworkHttp},
      {"'http://sub.localhost/'", C::NetworkHttp},
      {"'http://127.0.0.1:80@example.com/'", C::NetworkHttp},
      {"'http://user@localhost/'", C::NetworkHttp},
      {"'http://localhost\\\\@example.com/'", C::NetworkHttp},
      {"'http://127.0.0.1\\\\.example.com/'", C::NetworkHttp},
      {"'http://[::1]evil.com/'", C::NetworkHttp},
      {"'http:///path'", C::NetworkHttp},
      {"'ftp://localhost/'", C::NetworkHttp},
  };
  for (const auto& c : cases) {
    auto analysis = infer_script_capabilities(std::string("net.fetch(") + c.argument + ")");
    ASSERT_TRUE(analysis.has_value()) << c.argument;
    EXPECT_EQ(analysis->capabilities, CapabilitySet{c.expected}) << c.argument;
  }
}

TEST(CapabilityInference, RefusesWhatItCannotScanOrTheHostDoesNotOffer) {
  struct Case {
    const char* what;
    std::string script;
    Kind kind;
  };
  // In the unclosed expression, the last backtick opens a nested template that never ends. White
  // space includes the ideographic space U+3000. The size is taken before any trimming: one letter
  // plus max_script_bytes spaces is one byte over.
  const Case cases[] = {
      {"unsupported member", "clip.copy('x')", Kind::UnsupportedHostApi},
      {"unsupported bracket member", "fs['readText']()", Kind::UnsupportedHostApi},
      {"unclosed string", "let a = 'abc", Kind::Unterminated},
      {"backslash at the end of a string", "let a = 'abc\\", Kind::Unterminated},
      {"unclosed template", "let a = `abc", Kind::Unterminated},
      {"unclosed template expression", "`${ clip.readText( `", Kind::Unterminated},
      {"unclosed string inside an expression", "`${ 'x }`", Kind::Unterminated},
      {"unclosed block comment", "/* never closed", Kind::Unterminated},
      {"only white space", " \n\t\u3000 ", Kind::EmptyScript},
      {"too large even if mostly white space", "x" + std::string(max_script_bytes, ' '), Kind::ScriptTooLarge},
  };
  for (const auto& c : cases) {
    auto analysis = infer_script_capabilities(c.script);
    ASSERT_FALSE(analysis.has_value()) << c.what;
    EXPECT_EQ(analysis.error().kind, c.kind) << c.what;
  }
  // The error names the offending call, so the caller can report it.
  EXPECT_EQ(infer_script_capabilities("clip.copy()").error().host_api, "clip.copy");
  // One letter and max_script_bytes - 1 spaces fill the limit exactly, which is still accepted.
  EXPECT_TRUE(infer_script_capabilities("x" + std::string(max_script_bytes - 1, ' ')).has_value());
}

TEST(ScriptTokenizer, BackslashTakesAWholeNonAsciiCharacter) {
  // The script text is '\é\n' . [ ] after C++ escaping. The tokenizer drops a backslash and keeps
  // the character after it, so \n gives the letter n and not a newline. Since é takes two bytes in
  // UTF-8, skipping a single byte would split it.
  auto tokens = tokenize_script("'\\é\\n' . [ ]");
  ASSERT_TRUE(tokens.has_value());
  ASSERT_EQ(tokens->size(), 4u);
  EXPECT_EQ((*tokens)[0], (ScriptToken{ScriptToken::Kind::StringLiteral, "én"}));
  EXPECT_EQ((*tokens)[1].text, ".");
  // An identifier made of ASCII only: the non-ASCII letter ends it.
  auto mixed = tokenize_script("abcé$d");
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(mixed->size(), 2u);
}

}  // namespace
}  // namespace rararodar
