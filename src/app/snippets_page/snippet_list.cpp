#include "app/snippets_page/snippet_list.h"

#include "store/item_text_checks.h"

#include <algorithm>
#include <ctime>

namespace rararodar {
namespace {

int two_digits(std::string_view text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

std::string month_day_time(int month, int day, int hour, int minute) {
  char buffer[48];  // room for any four ints, so nothing is cut off
  std::snprintf(buffer, sizeof buffer, "%02d/%02d %02d:%02d", month, day, hour, minute);
  return buffer;
}

// The UTC offset in minutes after the seconds (and fraction), or nothing for a local time.
std::optional<int> utc_offset_minutes(std::string_view text) {
  size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  }
  if (at >= text.size()) return std::nullopt;
  if (text[at] == 'Z' || text[at] == 'z') return 0;
  const int sign = text[at] == '-' ? -1 : 1;
  return sign * (two_digits(text, at + 1) * 60 + two_digits(text, at + 4));
}

}  // namespace

std::string content_kind_label(std::uint32_t kinds) {
  static constexpr std::pair<std::uint32_t, std::string_view> kNames[] = {
      {1, "Text"}, {2, "HTML"}, {4, "Image"}, {8, "Files"}};
  std::string label;
  for (const auto& [bit, name] : kNames) {
    if ((kinds & bit) == 0) continue;
    if (!label.empty()) label += " + ";
    label += name;
  }
  return label.empty() ? std::string("Unknown") : label;
}

std::string snippet_updated_text(std::string_view stored) {
  if (!is_valid_item_timestamp(stored)) return std::string(stored);
  const int year = std::stoi(std::string(stored.substr(0, 4)));
  const int month = two_digits(stored, 5), day = two_digits(stored, 8);
  const int hour = two_digits(stored, 11), minute = two_digits(stored, 14);
  const auto offset = utc_offset_minutes(stored);
  if (!offset) return month_day_time(month, day, hour, minute);
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  const std::time_t utc = timegm(&fields) - static_cast<std::time_t>(*offset) * 60;
  std::tm local{};
  if (localtime_r(&utc, &local) == nullptr) return std::string(stored);
  return month_day_time(local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

SnippetRowData snippet_row(const SnippetItem& item) {
  const auto& content = item.content;
  const auto unknown = content.remaining_keys.find("UnknownFormats");
  const bool has_unknown_formats =
      unknown != content.remaining_keys.end() && unknown->is_array() && !unknown->empty();
  SnippetRowData row;
  row.text = item.text.value_or("");
  row.format_label = content_kind_label(content.kinds);
  row.group = item.group;
  row.snippet_id = item.id;
  row.memo = item.memo;
  row.content_preview = item.description;
  row.updated_raw = item.updated_at;
  row.title = item.title;
  row.updated_text = snippet_updated_text(item.updated_at);
  row.has_text = item.text.has_value();
  row.has_non_text_content = has_unknown_formats || content.kinds != 1;
  row.has_content = (content.kinds & 15u) != 0;
  return row;
}

SnippetListView build_snippet_list(const std::vector<SnippetItem>& snippets, std::string_view search,
                                   std::string_view group, bool available) {
  SnippetListView view;
  std::vector<std::string> names;
  names.reserve(snippets.size());
  for (const auto& item : snippets) names.push_back(item.group);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  view.groups.emplace_back(kAllSnippetGroups);
  view.groups.insert(view.groups.end(), names.begin(), names.end());

  const auto found = std::find(view.groups.begin(), view.groups.end(), group);
  view.group_index = found == view.groups.end() ? 0 : static_cast<int>(found - view.groups.begin());
  view.group = found == view.groups.end() ? std::string(kAllSnippetGroups) : std::string(group);

  const bool every_group = view.group == kAllSnippetGroups;
  for (const auto& item : snippets) {
    if (!every_group && item.group != view.group) continue;
    if (!entry_matches_filter(item, search)) continue;
    view.rows.push_back(snippet_row(item));
  }
  if (!available) {
    view.status_text = "Snippets unavailable.";
  } else if (view.rows.empty()) {
    view.status_text = "No matching snippets.";
  } else {
    view.status_text = std::to_string(view.rows.size()) + " snippet(s)";
  }
  return view;
}

void show_snippet_list(SnippetsPage& page, const SnippetListView& view) {
  page.set_snippet_group_index(view.group_index);
  page.set_snippet_groups(view.groups);
  page.set_snippet_selected_group(view.group);
  page.set_snippet_status_text(view.status_text);
  const std::string focus_id = page.get_snippet_dialog_target_id();
  if (!focus_id.empty() && std::none_of(view.rows.begin(), view.rows.end(),
                                        [&](const SnippetRowData& row) { return row.snippet_id == focus_id; })) {
    page.set_snippet_dialog_target_id("");
    page.set_snippet_dialog_mode("");
  }
  page.set_snippet_rows(view.rows);
}

}  // namespace rararodar
