/*
 * Works out from a macro script's text, without running it, which capabilities its host calls
 * need. infer_script_capabilities has the text cut into tokens and looks for a host object, a
 * member and an opening parenthesis, as in clip.readText( or clip["readText"](. Each call found is
 * looked up in a fixed table, and its name and capabilities are added to the result; a call the
 * table lacks fails the whole analysis. tokenize_into and scan_template call each other, so calls
 * inside the expressions of template literals are found too.
 */
#include "macro/definitions/capability_inference.h"

#include "common/text_trim.h"
#include "common/try.h"

#include <algorithm>
#include <array>
#include <utility>

namespace rararodar {
namespace {

using Token = ScriptToken;
using Kind = ScriptToken::Kind;

// Unused slots stay empty. A row with both empty is a known call that needs no capability, which
// is different from having no row.
struct HostApi {
  std::string_view name;
  std::array<std::optional<Capability>, 2> capabilities;
};

// The net.fetch row holds the general case; infer_script_capabilities puts NetworkLoopback in its
// place for loopback addresses.
constexpr std::array<HostApi, 20> host_api_table = {{
    {"clip.readText", {Capability::ClipboardRead}},
    {"clip.readHtml", {Capability::ClipboardRead}},
    {"clip.formats", {Capability::ClipboardRead}},
    {"clip.hasFormat", {Capability::ClipboardRead}},
    {"clip.readImageFile", {Capability::ClipboardRead}},
    {"clip.readFilePaths", {Capability::ClipboardRead}},
    {"clip.writeText", {Capability::ClipboardWrite}},
    {"clip.saveImage", {Capability::ClipboardRead, Capability::FileWrite}},
    {"transform.run", {Capability::ClipboardRead, Capability::ClipboardWrite}},
    {"ai.prompt", {Capability::AiTextGeneration}},
    {"ui.message", {Capability::UserInteraction}},
    {"ui.saveFile", {Capability::UserInteraction}},
    {"ui.selectFolder", {Capability::UserInteraction}},
    {"fs.writeText", {Capability::FileWrite}},
    {"net.fetch", {Capability::NetworkHttp}},
    {"process.run", {Capability::ProcessExecute}},
    {"process.runAdvanced", {Capability::ProcessExecuteAdvanced}},
    {"process.openAdvanced", {Capability::ProcessOpenAdvanced}},
    {"browser.open", {}},
    {"path.join", {}},
}};

// Must contain the part before the dot of every name in host_api_table. Calls on an object not
// listed here are passed over without a lookup, so a new object needs an entry in both tables.
constexpr std::array<std::string_view, 9> host_objects = {"clip", "transform", "ai",      "ui",  "fs",
                                                          "net",  "process",   "browser", "path"};

bool is_identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}
bool is_identifier_part(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }

ScriptAnalysisError unterminated() { return {ScriptAnalysisError::Kind::Unterminated, {}}; }

// Length of the UTF-8 sequence that starts with `lead` (1 for stray continuation bytes).
size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Reads a quoted literal starting at the quote; a backslash takes the next character as it stands.
[[nodiscard]] std::expected<std::pair<std::string, size_t>, ScriptAnalysisError> read_string_literal(std::string_view text,
                                                                                         size_t quote_at) {
  char quote = text[quote_at];
  std::string out;
  size_t i = quote_at + 1;
  while (i < text.size()) {
    char c = text[i];
    // The second value is the index just past the closing quote, where the caller goes on.
    if (c == quote) return std::pair{std::move(out), i + 1};
    if (c == '\\') {
      if (i + 1 >= text.size()) break;
      // Copies a whole UTF-8 character, cut off at the end of the text if the sequence is
      // incomplete. Escapes are not translated: \n yields the letter n, and \" yields a quote that
      // does not end the literal.
      size_t n = std::min(utf8_length(static_cast<unsigned char>(text[i + 1])), text.size() - i - 1);
      out.append(text.substr(i + 1, n));
      i += 1 + n;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return std::unexpected(unterminated());
}

// Declared ahead because scan_template needs it and is itself called by it.
[[nodiscard]] std::expected<void, ScriptAnalysisError> tokenize_into(std::string_view text, std::vector<Token>& out);

// Scans a template literal from its opening backquote; expressions inside `${ }` are tokenized in place.
[[nodiscard]] std::expected<size_t, ScriptAnalysisError> scan_template(std::string_view text, size_t start, std::vector<Token>& out) {
  size_t i = start + 1;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\\') {
      // Skips the escaped character, so an escaped backquote does not end the template and an
      // escaped dollar sign opens no expression. If this steps past the end, the loop stops and
      // the template counts as unterminated.
      i += 2;
      continue;
    }
    if (c == '`') return i + 1;
    if (c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      size_t expression_start = i + 2;
      // Starts at 1 for the brace of `${` already passed. Quoted strings are jumped over below, so
      // a brace inside them does not change the count.
      size_t depth = 1;
      size_t j = expression_start;
      while (j < text.size() && depth > 0) {
        char d = text[j];
        if (d == '"' || d == '\'') {
          auto literal = RARARODAR_TRY(read_string_literal(text, j));
          j = literal.second;
          continue;
        }
        if (d == '{') ++depth;
        if (d == '}') --depth;
        ++j;
      }
      if (depth != 0) return std::unexpected(unterminated());
      // `j` is one past the closing brace, hence the -1. In `${a}` with the dollar sign at 1, the
      // expression starts at 3 and j ends at 5, so one character, a, is tokenized.
      RARARODAR_TRY(tokenize_into(text.substr(expression_start, j - 1 - expression_start), out));
      i = j;
      continue;
    }
    ++i;
  }
  return std::unexpected(unterminated());
}

[[nodiscard]] std::expected<void, ScriptAnalysisError> tokenize_into(std::string_view text, std::vector<Token>& out) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      auto literal = RARARODAR_TRY(read_string_literal(text, i));
      out.push_back({Kind::StringLiteral, std::move(literal.first)});
      i = literal.second;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      // A line comment may end with the text, whereas a block comment without its end is an error.
      auto end = text.find('\n', i + 2);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      auto end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return std::unexpected(unterminated());
      i = end + 2;
    } else if (c == '`') {
      auto next = RARARODAR_TRY(scan_template(text, i, out));
      i = next;
    } else if (is_identifier_start(c)) {
      // Takes the longest run, so clipboard is one identifier and is not mistaken for clip.
      size_t end = i + 1;
      while (end < text.size() && is_identifier_part(text[end])) ++end;
      out.push_back({Kind::Identifier, std::string(text.substr(i, end - i))});
      i = end;
    } else if (c == '(' || c == ')' || c == '.' || c == '[' || c == ']') {
      // Only the characters that the call patterns are made of become tokens.
      out.push_back({Kind::Punctuation, std::string(1, c)});
      ++i;
    } else {
      // White space, digits and other operators leave no token, so `clip . readText (` and
      // `clip?.readText(` give the same tokens as the plain call.
      ++i;
    }
  }
  return {};
}

bool is_punctuation(const std::vector<Token>& tokens, size_t i, char c) {
  // An index past the end gives false, so callers can look ahead without checking the size first.
  return i < tokens.size() && tokens[i].kind == Kind::Punctuation && tokens[i].text[0] == c;
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::expected<std::vector<ScriptToken>, ScriptAnalysisError> tokenize_script(std::string_view text) {
  std::vector<Token> tokens;
  RARARODAR_TRY(tokenize_into(text, tokens));
  return tokens;
}

// No value means an unknown call; an empty list means a known call without capabilities, such as
// path.join.
std::optional<std::vector<Capability>> host_api_capabilities(std::string_view name) {
  for (const auto& api : host_api_table) {
    if (api.name != name) continue;
    std::vector<Capability> out;
    for (const auto& capability : api.capabilities) {
      if (capability) out.push_back(*capability);
    }
    return out;
  }
  return std::nullopt;
}

bool is_loopback_fetch_target(const ScriptToken& token) {
  if (token.kind != Kind::StringLiteral) return false;
  std::string_view url = token.text;
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  // A backslash anywhere may be read as a separator by another URL parser.
  if (url.find('\\') != std::string_view::npos) return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty()) return false;
  // Userinfo hides the real host after the "@" (RFC 3986 authority).
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host;
  // An IPv6 host contains colons itself, so it is cut at the bracket and not at the first colon.
  // In [::1]:3000 the bracket is at 4, the host is the three characters from 1, and only a colon
  // may follow.
  if (authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    return host == "::1";
  }
  host = authority.substr(0, authority.find(':'));
  if (host.empty()) return false;
  return host == "127.0.0.1" || equals_ascii_case_insensitive(host, "localhost");
}

std::expected<ScriptAnalysis, ScriptAnalysisError> infer_script_capabilities(std::string_view script) {
  // Runs before the size check, so an overlong script of nothing but white space is reported as
  // empty.
  if (trim_unicode_whitespace(script).empty()) {
    return std::unexpected(ScriptAnalysisError{ScriptAnalysisError::Kind::EmptyScript, {}});
  }
  if (script.size() > max_script_bytes) {
    return std::unexpected(ScriptAnalysisError{ScriptAnalysisError::Kind::ScriptTooLarge, {}});
  }
  auto tokens = RARARODAR_TRY(tokenize_script(script));
  const auto& t = tokens;

  ScriptAnalysis analysis;
  // Written as i + 1 < size because size - 1 would wrap around for a script that yields no tokens,
  // such as one made only of comments.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != Kind::Identifier || std::ranges::find(host_objects, t[i].text) == host_objects.end()) continue;
    std::string member;
    size_t call_at = 0;
    if (is_punctuation(t, i + 1, '.') && i + 2 < t.size() && t[i + 2].kind == Kind::Identifier) {
      member = t[i + 2].text;
      call_at = i + 3;
    } else if (is_punctuation(t, i + 1, '[') && i + 2 < t.size() && t[i + 2].kind == Kind::StringLiteral &&
               is_punctuation(t, i + 3, ']')) {
      member = t[i + 2].text;
      // The bracket form takes one token more than the dot form: object at i, bracket, literal,
      // bracket, and the parenthesis at i + 4 instead of i + 3.
      call_at = i + 4;
    } else {
      continue;
    }
    if (!is_punctuation(t, call_at, '(')) continue;
    std::string name = t[i].text + "." + member;
    auto capabilities = host_api_capabilities(name);
    if (!capabilities) {
      return std::unexpected(ScriptAnalysisError{ScriptAnalysisError::Kind::UnsupportedHostApi, std::move(name)});
    }
    // The loopback capability replaces NetworkHttp for this call only; another net.fetch in the
    // same script can still add NetworkHttp. A variable as first argument is no string literal and
    // takes the general path.
    if (name == "net.fetch" && call_at + 1 < t.size() && is_loopback_fetch_target(t[call_at + 1])) {
      analysis.capabilities.insert(Capability::NetworkLoopback);
    } else {
      analysis.capabilities.insert(capabilities->begin(), capabilities->end());
    }
    // Moved last, since the comparison with net.fetch above still reads the name.
    analysis.host_api_names.insert(std::move(name));
  }
  return analysis;
}

}  // namespace rararodar
