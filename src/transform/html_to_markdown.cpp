#include "transform/html_to_markdown.h"

#include "common/text_trim.h"
#include "transform/html_tokenizer.h"

#include <vector>

namespace rararodar {
namespace {

struct MarkdownState {
  std::string output;
  size_t list_depth = 0;
  std::vector<std::string> link_targets;
};

bool ends_with_line_feed(const std::string& text) { return !text.empty() && text.back() == '\n'; }

int heading_level(const std::string& name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}

std::string first_href(const HtmlToken& token) {
  for (const HtmlAttribute& attribute : token.attributes) {
    if (attribute.name == "href") return attribute.value;
  }
  return {};
}

void start_tag(MarkdownState& state, const HtmlToken& token) {
  std::string& out = state.output;
  const std::string& name = token.text;
  if (name == "a") {
    state.link_targets.push_back(first_href(token));
    out += '[';
  } else if (name == "b" || name == "strong") {
    out += "**";
  } else if (name == "i" || name == "em") {
    out += '*';
  } else if (name == "code") {
    out += '`';
  } else if (name == "p" || name == "div") {
    ensure_blank_line(out);
  } else if (const int level = heading_level(name)) {
    ensure_blank_line(out);
    out.append(static_cast<size_t>(level), '#');
    out += ' ';
  } else if (name == "br") {
    out += "  \n";
  } else if (name == "ul" || name == "ol") {
    ++state.list_depth;
  } else if (name == "li") {
    if (!ends_with_line_feed(out)) out += '\n';
    if (state.list_depth > 1) out.append(2 * (state.list_depth - 1), ' ');
    out += "- ";
  } else if (name == "pre") {
    ensure_blank_line(out);
    out += "```\n";
  }
}

void end_tag(MarkdownState& state, const std::string& name) {
  std::string& out = state.output;
  if (name == "a") {
    out += "](";
    if (!state.link_targets.empty()) {
      out += state.link_targets.back();
      state.link_targets.pop_back();
    }
    out += ')';
  } else if (name == "b" || name == "strong") {
    out += "**";
  } else if (name == "i" || name == "em") {
    out += '*';
  } else if (name == "code") {
    out += '`';
  } else if (name == "p" || name == "div" || heading_level(name) != 0) {
    ensure_blank_line(out);
  } else if (name == "ul" || name == "ol") {
    if (state.list_depth > 0) --state.list_depth;
    ensure_blank_line(out);
  } else if (name == "li") {
    if (!ends_with_line_feed(out)) out += '\n';
  } else if (name == "pre") {
    out += "\n```\n\n";
  }
}

// CR LF and lone CR become LF, the ends are trimmed, then every LF becomes CR LF.
std::string normalise_line_ends(const std::string& text) {
  std::string unix_lines;
  unix_lines.reserve(text.size());
  size_t from = 0;
  for (size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', from)) {
    unix_lines.append(text, from, cr - from);
    unix_lines += '\n';
    from = cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
  }
  unix_lines.append(text, from);
  const std::string_view trimmed = trim_unicode_whitespace(unix_lines);
  std::string out;
  out.reserve(trimmed.size() + trimmed.size() / 16);
  from = 0;
  for (size_t lf = trimmed.find('\n'); lf != std::string_view::npos; lf = trimmed.find('\n', from)) {
    out.append(trimmed.substr(from, lf - from));
    out += "\r\n";
    from = lf + 1;
  }
  out.append(trimmed.substr(from));
  return out;
}

}  // namespace

void ensure_blank_line(std::string& output) {
  while (output.ends_with("\n\n\n")) output.pop_back();
  if (output.empty() || output.ends_with("\n\n")) return;
  output += output.ends_with('\n') ? "\n" : "\n\n";
}

std::string html_to_markdown(std::string_view html) {
  MarkdownState state;
  state.output.reserve(html.size());
  for (const HtmlToken& token : tokenize_html(html)) {
    switch (token.kind) {
      case HtmlTokenKind::Text: append_decoded_html_text(state.output, token.text); break;
      case HtmlTokenKind::StartTag: start_tag(state, token); break;
      case HtmlTokenKind::EndTag: end_tag(state, token.text); break;
    }
  }
  return normalise_line_ends(state.output);
}

}  // namespace rararodar
