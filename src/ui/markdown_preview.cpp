/*
 * Turns Markdown into preview data in two forms: a flat string from markdown_display_text, and
 * blocks of styled runs from build_markdown_blocks. Both split the text with markdown_lines, whose
 * views point into the caller's text, so that text must outlive them. Lines are judged one by one;
 * only the fence flag in build_markdown_blocks carries over to the next line. Within a block,
 * markdown_runs asks first_marker for the nearest marker and lets take_marker consume it until the
 * text or the run limit is used up.
 */
#include "ui/markdown_preview.h"

#include "common/text_trim.h"

#include <algorithm>
#include <array>
#include <optional>

namespace rararodar {
namespace {

constexpr std::string_view kFence = "```";

std::string_view without_leading_space(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_ascii_whitespace(line[i])) ++i;
  return line.substr(i);
}

// The first `count` code points of valid UTF-8.
std::string_view first_characters(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    // Continuation bytes are not counted, so the cut falls before a lead byte: "あb" with count 1
    // stops at i = 3 and keeps all three bytes of あ.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) break;
  }
  return text.substr(0, i);
}

// Drops backticks and pairs of stars whether or not they are matched; a single star stays, so
// "a***b" gives "a*b".
std::string removing_markers(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '`') continue;
    if (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '*') {
      ++i;
      continue;
    }
    out += line[i];
  }
  return out;
}

bool is_lone_star(std::string_view text, size_t i) {
  return text[i] == '*' && (i == 0 || text[i - 1] != '*') && (i + 1 == text.size() || text[i + 1] != '*');
}

size_t find_lone_star(std::string_view text) {
  for (size_t i = text.find('*'); i != std::string_view::npos; i = text.find('*', i + 1)) {
    if (is_lone_star(text, i)) return i;
  }
  return std::string_view::npos;
}

enum class Marker { Bold, Code, Link, Italic };

// The nearest marker wins: in "a `b` **c**" Code at 2 beats Bold at 6. Lone stars are searched
// separately so that half of a "**" is not taken for italic.
std::optional<std::pair<Marker, size_t>> first_marker(std::string_view text) {
  // Ties cannot happen between distinct characters except through the order below, which decides them.
  const std::array<std::pair<Marker, size_t>, 4> found{{{Marker::Bold, text.find("**")},
                                                          {Marker::Code, text.find('`')},
                                                          {Marker::Link, text.find('[')},
                                                          {Marker::Italic, find_lone_star(text)}}};
  std::optional<std::pair<Marker, size_t>> best;
  for (const auto& candidate : found) {
    if (candidate.second != std::string_view::npos && (!best || candidate.second < best->second)) best = candidate;
  }
  return best;
}

MarkdownRunData run(std::string style, std::string_view text) { return {std::move(style), std::string(text)}; }

// Reads the marker at the start of `rest`, adds its run and returns how many bytes it used.
size_t take_marker(Marker marker, std::string_view rest, std::vector<MarkdownRunData>& runs) {
  switch (marker) {
    case Marker::Bold: {
      const size_t close = rest.find("**", 2);
      // An unclosed marker becomes plain text of its own length, here and in the cases below, so
      // its characters stay visible and reading goes on right after it.
      if (close == std::string_view::npos) {
        runs.push_back(run("plain", "**"));
        return 2;
      }
      runs.push_back(run("bold", rest.substr(2, close - 2)));
      return close + 2;
    }
    case Marker::Code: {
      const size_t close = rest.find('`', 1);
      if (close == std::string_view::npos) {
        runs.push_back(run("plain", "`"));
        return 1;
      }
      runs.push_back(run("code", rest.substr(1, close - 1)));
      return close + 1;
    }
    case Marker::Link: {
      // The label ends at the first "](", and the address is only skipped: "[a](b)" has middle 2
      // and close 5, gives the run "a" and uses 6 bytes.
      const size_t middle = rest.find("](");
      const size_t close = middle == std::string_view::npos ? middle : rest.find(')', middle + 2);
      if (close == std::string_view::npos) {
        runs.push_back(run("plain", "["));
        return 1;
      }
      runs.push_back(run("link", rest.substr(1, middle - 1)));
      return close + 1;
    }
    case Marker::Italic: {
      // The search leaves out the opening star, so close is one less than the index in rest:
      // "*ab*" gives close 2, the run "ab" and 4 bytes used.
      const size_t close = find_lone_star(rest.substr(1));
      if (close == std::string_view::npos) {
        runs.push_back(run("plain", "*"));
        return 1;
      }
      runs.push_back(run("italic", rest.substr(1, close)));
      return close + 2;
    }
  }
  return rest.size();
}

bool framed_by_bars(std::string_view t) { return t.starts_with('|') && t.ends_with('|'); }

std::string_view table_cells(std::string_view t) {
  while (t.starts_with('|')) t.remove_prefix(1);
  while (t.ends_with('|')) t.remove_suffix(1);
  return trim_unicode_whitespace(t);
}

MarkdownBlockData block_of_line(std::string_view line) {
  const std::string_view t = without_leading_space(line);
  std::string kind = "paragraph";
  // A paragraph keeps its leading white space; the other kinds take their content from t.
  std::string_view content = line;
  // A lone "|" both starts and ends with a bar, so it goes on to the table test and becomes a row
  // without runs.
  if (t.size() < 2 && !framed_by_bars(t)) {
    // a short line stays a paragraph
  } else if (t.starts_with("# ")) {
    kind = "heading1", content = t.substr(2);
  } else if (t.starts_with("## ")) {
    kind = "heading2", content = t.substr(3);
  } else if (t.starts_with("- ") || t.starts_with("* ")) {
    // Two bytes of leading white space make one level, capped at 2: 0 or 1 give "bullet", 2 or 3
    // "bullet-2", 4 or more "bullet-3".
    const size_t level = std::min<size_t>((line.size() - t.size()) / 2, 2);
    kind = level == 0 ? "bullet" : level == 1 ? "bullet-2" : "bullet-3";
    content = t.substr(2);
  } else if (framed_by_bars(t)) {
    kind = "table-row", content = table_cells(t);
  } else if (t.starts_with("> ")) {
    kind = "quote", content = t.substr(2);
  }
  return {std::move(kind), markdown_runs(content)};
}

}  // namespace

std::vector<std::string_view> markdown_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A carriage return that ends the text without a line feed stays: "a\r\nb\r" gives "a" and
    // "b\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool looks_like_markdown(std::string_view trimmed_text) {
  return std::ranges::any_of(markdown_lines(trimmed_text), [](std::string_view line) {
    const std::string_view t = without_leading_space(line);
    // The space is part of the match, so "#tag" and "-5" do not count.
    for (const std::string_view start : {"# ", "## ", "- ", "* ", "> ", "```"}) {
      if (t.starts_with(start)) return true;
    }
    // Inline code or italics alone are not enough.
    return t.contains("**") || (t.contains('[') && t.contains("]("));
  });
}

std::string markdown_display_text(std::string_view trimmed_text) {
  std::string out;
  bool first = true;
  for (const std::string_view line : markdown_lines(trimmed_text)) {
    // A flag is used because out may still be empty after an empty first line, which needs its
    // line feed too. None is added after the last line.
    if (!first) out += '\n';
    first = false;
    const std::string_view t = without_leading_space(line);
    if (t.starts_with("- ") || t.starts_with("* ")) {
      out += "• ";
      out += t.substr(2);
    } else if (t.starts_with("> ")) {
      out += "❯ ";
      out += t.substr(2);
    } else if (t.size() > 3 && t.starts_with("### ")) {
      out += t.substr(4);
    } else if (t == "# ") {
    } else if (t.starts_with("## ")) {
      out += t.substr(3);
    } else if (t.starts_with("# ")) {
      out += t.substr(2);
    } else if (t.starts_with(kFence)) {
      // The whole fence line, a language name included, becomes the rule.
      out += "────────";
    } else {
      out += removing_markers(line);
    }
  }
  return out;
}

std::vector<MarkdownBlockData> build_markdown_blocks(std::string_view text) {
  std::vector<std::string_view> lines = markdown_lines(text);
  // The limit counts source lines, so fence lines use it up although they give no block.
  if (lines.size() > kMaxMarkdownBlockLines) lines.resize(kMaxMarkdownBlockLines);
  std::vector<MarkdownBlockData> blocks;
  blocks.reserve(lines.size());
  bool in_fence = false;
  for (const std::string_view line : lines) {
    const std::string_view t = without_leading_space(line);
    if (t.size() > 2 && t.starts_with(kFence)) {
      // An unclosed fence turns all the remaining lines into code blocks.
      in_fence = !in_fence;
    } else if (in_fence) {
      // Indentation is kept and markers are not read inside a fence.
      blocks.push_back({"code-block", {run("code", first_characters(line, kMaxMarkdownRunCharacters))}});
    } else {
      blocks.push_back(block_of_line(line));
    }
  }
  return blocks;
}

std::vector<MarkdownRunData> markdown_runs(std::string_view rest) {
  std::vector<MarkdownRunData> runs;
  // Whatever follows the 64th run is dropped.
  while (!rest.empty() && runs.size() < kMaxMarkdownRuns) {
    const auto marker = first_marker(rest);
    if (!marker) {
      runs.push_back(run("plain", first_characters(rest, kMaxMarkdownRunCharacters)));
      break;
    }
    if (marker->second > 0) {
      // The text before a marker takes a turn of its own, so the run limit is checked again before
      // the marker is read: "a **b**" gives plain "a ", then bold "b".
      runs.push_back(run("plain", rest.substr(0, marker->second)));
      rest.remove_prefix(marker->second);
      continue;
    }
    // take_marker uses at least one byte, matched or not, so the loop ends.
    rest.remove_prefix(take_marker(marker->first, rest, runs));
  }
  return runs;
}

}  // namespace rararodar
