#include "macro/definitions/legacy_macro_script.h"

#include "common/json.h"

#include <array>
#include <utility>

namespace rararodar {
namespace {

void replace_all(std::string& text, std::string_view find, std::string_view replacement) {
  size_t at = 0;
  while ((at = text.find(find, at)) != std::string::npos) {
    text.replace(at, find.size(), replacement);
    at += replacement.size();
  }
}

std::string text_or_empty(const nlohmann::json& step, const char* key) {
  auto it = step.find(key);
  return it != step.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// net.fetch sends a plain GET; a request that carried more says so in a note the reviewer reads.
std::string http_request_lines(const nlohmann::json& step) {
  std::vector<std::string> lost;
  auto method = step.find("Method");
  if (method != step.end() && method->is_string() && !method->get<std::string>().empty() &&
      !equals_ignoring_ascii_case(method->get<std::string>(), "GET")) {
    lost.emplace_back("a method other than GET");
  }
  auto headers = step.find("Headers");
  if (headers != step.end() && !headers->is_null() && !headers->empty()) lost.emplace_back("its headers");
  auto body = step.find("BodyTemplate");
  if (body != step.end() && body->is_string() && !body->get<std::string>().empty()) lost.emplace_back("its body");
  std::string out;
  if (!lost.empty()) {
    out = "// Review: this step was an HTTP request with ";
    for (size_t i = 0; i < lost.size(); ++i) {
      if (i) out += i + 1 == lost.size() ? " and " : ", ";
      out += lost[i];
    }
    out += "; net.fetch sends a GET without them.\n";
  }
  return out + "current = net.fetch(" + json_string_literal(text_or_empty(step, "Url")) + ");\n";
}

std::optional<std::string> process_line(const nlohmann::json& step) {
  auto mode_it = step.find("ProcessExecutionMode");
  std::string mode = mode_it != step.end() && mode_it->is_string() ? mode_it->get<std::string>() : "Safe";
  std::string function;
  if (mode == "Safe" || mode == "SafePinned") {
    function = "run";
  } else if (mode == "AdvancedRun") {
    function = "runAdvanced";
  } else if (mode == "AdvancedOpen") {
    function = "openAdvanced";
  } else {
    return std::nullopt;
  }
  std::string arguments;
  auto args = step.find("Arguments");
  if (args != step.end() && args->is_array()) {
    bool first = true;
    for (const auto& argument : *args) {
      if (!argument.is_string()) return std::nullopt;
      if (!first) arguments += ", ";
      first = false;
      arguments += json_string_literal(argument.get<std::string>());
    }
  }
  std::string call = "process." + function + "(" + json_string_literal(text_or_empty(step, "Executable")) + ", [" +
                     arguments + "]);\n";
  return function == "openAdvanced" ? call : "current = " + call;
}

}  // namespace

std::string to_template_literal(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> replacements = {{
      {"\\", "\\\\"},
      {"`", "\\`"},
      {"${", "\\${"},
      {"{{input}}", "${original}"},
      {"{{original}}", "${original}"},
      {"{{current}}", "${current}"},
      {"{{previous}}", "${previous}"},
      {"{{result}}", "${current}"},
      {"{0}", "${current}"},
  }};
  std::string out(text);
  for (const auto& [find, replacement] : replacements) replace_all(out, find, replacement);
  return "`" + out + "`";
}

// JSON escaping, plus U+2028 and U+2029, which older JavaScript engines take as line ends in a literal.
std::string json_string_literal(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  replace_all(out, "\u2028", "\\u2028");
  replace_all(out, "\u2029", "\\u2029");
  return out;
}

std::optional<std::string> generate_legacy_macro_script(const nlohmann::json& steps) {
  if (!steps.is_array() || steps.empty()) return std::nullopt;
  std::string script = "let current = clip.readText();\nlet previous = current;\nconst original = current;\n";
  for (const auto& step : steps) {
    if (!step.is_object()) return std::nullopt;
    script += "previous = current;\n";
    auto type_it = step.find("Type");
    if (type_it == step.end() || !type_it->is_string()) return std::nullopt;
    const auto& type = type_it->get_ref<const std::string&>();
    if (type == "HttpRequest") {
      script += http_request_lines(step);
    } else if (type == "RenderTemplate") {
      script += "current = " + to_template_literal(text_or_empty(step, "Template")) + ";\n";
    } else if (type == "ApplyCustomPrompt") {
      script += "current = ai.prompt(" + to_template_literal(text_or_empty(step, "PromptTemplate")) + ");\n";
    } else if (type == "ApplyBuiltInTransformation") {
      script += "current = transform.run(" + json_string_literal(text_or_empty(step, "TransformationId")) +
                ", current);\n";
    } else if (type == "ExecuteProcess") {
      auto line = process_line(step);
      if (!line) return std::nullopt;
      script += *line;
    } else {
      return std::nullopt;
    }
  }
  script += "clip.writeText(current);\nreturn current;";
  return script;
}

}  // namespace rararodar
