#include "app/wiring/history_notice.h"

#include <cstdio>
#include <system_error>

#include "common/display_text.h"
#include "runtime/ui_thread_dispatch.h"
#include "ui/main_window.h"

namespace rararodar {
namespace fs = std::filesystem;

namespace {

// The link is to be replaced by what it stands for: a folder when it leads to one, else a file.
std::string link_replacement(const fs::path& link) {
  std::error_code error;
  return fs::is_directory(link, error) ? "フォルダー" : "ファイル";
}

std::string shown_path(const fs::path& path) { return escape_for_display(path.string()); }

}  // namespace

std::string history_open_failure_notice(const HistoryFullStoreError& error) {
  if (!error.link.empty()) {
    return "履歴を利用できません。" + shown_path(error.link) + " はシンボリックリンクです。通常の" +
           link_replacement(error.link) + "に置き換えてから、もう一度起動してください。";
  }
  return "履歴を利用できません（" + escape_for_display(describe(error)) + "）。";
}

std::optional<std::string> history_event_notice(const HistoryStoreEvent& event) {
  switch (event.kind) {
    case HistoryStoreEventKind::ChangedFileMerged:
    case HistoryStoreEventKind::CopyTooLarge:
    case HistoryStoreEventKind::PinnedItemsFull: return std::nullopt;  // a message: over at once
    case HistoryStoreEventKind::DamagedFileSetAside:
      return "他のプログラムが " + shown_path(event.path.filename()) + " を読めない内容に書き換えたため、" +
             shown_path(event.path.parent_path() / event.aside_name) + " として退避し、履歴を保存し直しました。";
    case HistoryStoreEventKind::LinkRefused:
      return "履歴を保存できません。" + shown_path(event.path) + " はシンボリックリンクです。通常の" +
             link_replacement(event.path) + "に置き換えると、次のコピーから保存されます。";
    case HistoryStoreEventKind::WritesResumed: return std::string();
    case HistoryStoreEventKind::SetAsideAtOpen: {
      const fs::path& file = event.path;
      std::string notice = shown_path(file.filename()) + " を読めなかったため、" +
                           shown_path(file.parent_path() / event.aside_name) + " として退避";
      if (event.taken_items > 0) {
        return notice + "し、安全コピー " + shown_path(file.filename().string() + ".bak") + " から履歴を開きました。";
      }
      return notice + "しました。" + (event.kept_items == 0 ? "履歴は空から始まります。" : "");
    }
  }
  return std::nullopt;
}

std::optional<std::string> history_event_message(const HistoryStoreEvent& event) {
  switch (event.kind) {
    case HistoryStoreEventKind::ChangedFileMerged:
      return "他のプログラムが " + shown_path(event.path.filename()) +
             " を書き換えていたため、読み直してこのプログラムの履歴とまとめました。";
    case HistoryStoreEventKind::CopyTooLarge:
      return "コピーした内容は大きすぎて、ピン留めした項目と合わせた履歴の上限（64 MiB）に収まらないため、"
             "履歴に保存しませんでした。";
    case HistoryStoreEventKind::PinnedItemsFull:
      return "ピン留めした項目で履歴の件数がいっぱいのため、コピーを履歴に保存しませんでした。"
             "ピン留めを外すか、設定で履歴の件数を増やしてください。";
    case HistoryStoreEventKind::DamagedFileSetAside:
    case HistoryStoreEventKind::LinkRefused:
    case HistoryStoreEventKind::WritesResumed:
    case HistoryStoreEventKind::SetAsideAtOpen: return std::nullopt;
  }
  return std::nullopt;
}

std::string history_event_log_line(const HistoryStoreEvent& event) {
  std::string line;
  switch (event.kind) {
    case HistoryStoreEventKind::ChangedFileMerged:
      line = event.path.string() + " was changed by another program; it was read again and saved with its " +
             std::to_string(event.taken_items) + " new item(s) and " + std::to_string(event.kept_items) +
             " of the program's item(s) that it lacked";
      if (event.removed_items > 0) {
        line += "; " + std::to_string(event.removed_items) + " item(s) it removed stay removed";
      }
      break;
    case HistoryStoreEventKind::DamagedFileSetAside:
      line = event.path.string() + " was made unreadable by another program (" + event.damage + "); it was set aside as " +
             event.aside_name + " and the history was saved anew";
      break;
    case HistoryStoreEventKind::LinkRefused:
      line = "the history is not saved: " + event.path.string() + " is a symbolic link";
      break;
    case HistoryStoreEventKind::WritesResumed: line = "the history is saved again"; break;
    case HistoryStoreEventKind::CopyTooLarge:
      line = "a copy was not kept: beside the pinned items it does not fit the 64 MiB document";
      break;
    case HistoryStoreEventKind::PinnedItemsFull:
      line = "a copy was not kept: the pinned items fill the item limit";
      break;
    case HistoryStoreEventKind::SetAsideAtOpen: return std::string();
  }
  return "rararodar: clipboard history: " + escape_for_display(line) + "\n";
}

void show_history_notice(MainWindow& window, const HistoryNoticeTray& tray, const std::string& notice) {
  if (tray) tray(notice, true);
  if (!window.alive()) return;
  window.set_history_notice_text(notice);
  if (!notice.empty()) window.set_status_text(notice);
}

void show_history_message(MainWindow& window, const HistoryNoticeTray& tray, const std::string& message) {
  if (tray) tray(message, false);
  if (window.alive()) window.set_status_text(message);
}

std::function<void(HistoryStoreEvent)> ui_history_event_sink(MainWindow window, HistoryNoticeTray tray) {
  return [window, tray = std::move(tray)](HistoryStoreEvent event) {
    std::fputs(history_event_log_line(event).c_str(), stderr);
    if (auto notice = history_event_notice(event)) {
      (void)post_to_ui_thread(
          [window, tray, notice = std::move(*notice)]() mutable { show_history_notice(window, tray, notice); });
    } else if (auto message = history_event_message(event)) {
      (void)post_to_ui_thread(
          [window, tray, message = std::move(*message)]() mutable { show_history_message(window, tray, message); });
    }
  };
}

}  // namespace rararodar
