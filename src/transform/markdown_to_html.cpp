/*
 * Turns Markdown text into an HTML fragment in one forward pass over its lines. The text is cut at
 * line feeds and each line goes to a converter that writes finished blocks straight to its output,
 * holding back only paragraph lines until a block ends them. Headings, list items and joined
 * paragraphs pass through the inline converter, while code block lines are only escaped. The
 * converter must be finished after the last line, or a waiting paragraph and open tags would be
 * lost.
 */
#include "transform/markdown_to_html.h"

#include "common/text_trim.h"
#include "transform/unicode_whitespace_scan.h"

#include <unicode/utf8.h>

#include <vector>

namespace rararodar {
namespace {

void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

// Finds `needle` at or after positions that only ever grow, remembering the last hit so a text full of
// unmatched candidates is still scanned once.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  size_t find(size_t from) {
    // A stored hit at or after `from` is still the nearest one because positions never go back. A
    // stored npos is final too, since a search from further on cannot find more; `searched_` tells
    // it apart from the initial npos.
    if (!searched_ || (hit_ != std::string_view::npos && hit_ < from)) {
      hit_ = text_.find(needle_, from);
      searched_ = true;
    }
    return hit_;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  size_t hit_ = std::string_view::npos;
  bool searched_ = false;
};

// Heading level of "#" to "######" followed directly by a space, or 0.
size_t heading_level(std::string_view line) {
  size_t level = 0;
  while (level < line.size() && line[level] == '#') ++level;
  // "####### x" counts seven and gives 0, as does "#x". A lone "#" stops at the size test, which
  // must come before the index into the line.
  if (level == 0 || level > 6 || level >= line.size() || line[level] != ' ') return 0;
  return level;
}

class MarkdownConverter {
 public:
  std::string finish() && {
    // An empty line flushes a waiting paragraph and closes an open list. It does not end a code
    // block, so one without a closing fence gets its end tags here.
    convert_line("");
    if (in_code_block_) output_ += "</code></pre>\n";
    return std::move(output_);
  }

  void convert_line(std::string_view line) {
    const std::string_view leading_trimmed = trim_leading_unicode_whitespace(line);
    // Tested before the code block branch, since the same marker opens and closes a block. The
    // rest of the fence line, such as a language name, is dropped.
    if (leading_trimmed.starts_with("```")) {
      flush_paragraph();
      close_list();
      output_ += in_code_block_ ? "</code></pre>\n" : "<pre><code>";
      in_code_block_ = !in_code_block_;
      return;
    }
    if (in_code_block_) {
      // Takes the line as it came, not the trimmed view, so indentation inside code is kept.
      append_escaped(output_, line);
      output_ += '\n';
      return;
    }
    const std::string_view trimmed = trim_unicode_whitespace(line);
    if (trimmed.empty()) {
      flush_paragraph();
      close_list();
    } else if (const size_t level = heading_level(trimmed)) {
      flush_paragraph();
      // `heading_level` has confirmed the space at index `level`, so level + 1 starts the heading
      // text: "## Hi" gives level 2 and "Hi". The id needs no escaping in the attribute because it
      // holds only ASCII letters, digits, "-" and "_".
      const std::string_view heading = trimmed.substr(level + 1);
      const char digit = static_cast<char>('0' + level);
      output_ += std::string("<h") + digit + " id=\"" + markdown_heading_id(heading) + "\">";
      output_ += markdown_inline_to_html(heading);
      output_ += std::string("</h") + digit + ">\n";
    } else if (trimmed.size() >= 2 && (trimmed.starts_with("- ") || trimmed.starts_with("* "))) {
      flush_paragraph();
      if (!list_open_) {
        output_ += "<ul>\n";
        list_open_ = true;
      }
      output_ += "<li>" + markdown_inline_to_html(trimmed.substr(2)) + "</li>\n";
    } else {
      paragraph_lines_.push_back(trimmed);
    }
  }

 private:
  void flush_paragraph() {
    if (paragraph_lines_.empty()) return;
    // Lines are joined before the inline conversion so that a bold span or link may run across a
    // line break: "**a" followed by "b**" becomes one strong element.
    std::string joined;
    for (size_t i = 0; i < paragraph_lines_.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += paragraph_lines_[i];
    }
    paragraph_lines_.clear();
    output_ += "<p>" + markdown_inline_to_html(joined) + "</p>\n";
  }

  void close_list() {
    if (!list_open_) return;
    output_ += "</ul>\n";
    list_open_ = false;
  }

  std::string output_;
  // Views into the text given to `markdown_to_html`, which must stay alive until `finish` has run.
  std::vector<std::string_view> paragraph_lines_;
  bool in_code_block_ = false;
  bool list_open_ = false;
};

}  // namespace

std::string escape_html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

std::string markdown_inline_to_html(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Each finder is asked only for growing positions, as it requires: `i` never goes back, and the
  // bracket that `paren_end` starts from never does either.
  ForwardFinder bold_end(text, "**");
  ForwardFinder bracket_end(text, "]");
  ForwardFinder paren_end(text, ")");
  size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i).starts_with("**")) {
      const size_t close = bold_end.find(i + 2);
      if (close != std::string_view::npos) {
        out += "<strong>";
        // The content is escaped but not converted again, so a link inside a bold span stays
        // literal text.
        append_escaped(out, text.substr(i + 2, close - i - 2));
        out += "</strong>";
        i = close + 2;
        continue;
      }
    }
    if (text[i] == '[') {
      const size_t bracket = bracket_end.find(i + 1);
      // The "(" must follow the "]" directly; "[a] (b)" stays plain text. When any part of a link
      // is missing, control falls through and only the "[" is written, so the rest is still
      // scanned for spans.
      if (bracket != std::string_view::npos && bracket + 1 < text.size() && text[bracket + 1] == '(') {
        const size_t paren = paren_end.find(bracket + 2);
        if (paren != std::string_view::npos) {
          out += "<a href=\"";
          // `escape_html_text` leaves quotes alone, but inside the href attribute a double quote
          // would end the value, so it is replaced here.
          for (const char c : escape_html_text(text.substr(bracket + 2, paren - bracket - 2))) {
            if (c == '"') {
              out += "&quot;";
            } else {
              out += c;
            }
          }
          out += "\">";
          append_escaped(out, text.substr(i + 1, bracket - i - 1));
          out += "</a>";
          i = paren + 1;
          continue;
        }
      }
    }
    append_escaped(out, text.substr(i, 1));
    ++i;
  }
  return out;
}

std::string markdown_heading_id(std::string_view heading_text) {
  std::string id;
  bool separator_pending = false;
  int32_t i = 0;
  const auto length = static_cast<int32_t>(heading_text.size());
  while (i < length) {
    UChar32 c;
    // Advances `i` past one code point and sets `c` negative for ill-formed bytes, which are then
    // dropped like punctuation.
    U8_NEXT(heading_text.data(), i, length, c);
    const bool ascii_keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_';
    if (ascii_keep) {
      // White space becomes a "-" only once another kept character follows, so none is added at
      // either end. "Hello, World!" gives "hello-world". In "a - b" the second space adds nothing
      // after the written "-", giving "a--b".
      if (separator_pending && !id.empty() && id.back() != '-') id += '-';
      separator_pending = false;
      id += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    } else if (c >= 0 && is_unicode_whitespace(static_cast<char32_t>(c))) {
      separator_pending = true;
    }
  }
  return id.empty() ? "section" : id;
}

std::string markdown_to_html(std::string_view markdown) {
  MarkdownConverter converter;
  size_t start = 0;
  while (start < markdown.size()) {
    const size_t line_feed = markdown.find('\n', start);
    const size_t end = line_feed == std::string_view::npos ? markdown.size() : line_feed;
    std::string_view line = markdown.substr(start, end - start);
    // A carriage return is removed only as part of a CR LF pair; one at the end of an unterminated
    // last line stays.
    if (line_feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    converter.convert_line(line);
    if (line_feed == std::string_view::npos) break;
    start = line_feed + 1;
  }
  return std::move(converter).finish();
}

}  // namespace rararodar
