#pragma once

// The transform page's preview switches (format chip, JSON node, rich view) and the font field filter.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/home_page/clipboard_snapshot.h"
#include "app/window/handler_context.h"
#include "clipboard/clipboard_data.h"
#include "common/named_mutex.h"
#include "ui/home_page.h"
#include "ui/main_window.h"

namespace rararodar {

void select_clipboard_format(HomePage page, ClipboardSnapshot& snapshot, std::string_view format);
void toggle_json_node(HomePage page, ClipboardSnapshot& snapshot, std::string_view path);
void toggle_rich_preview(HomePage page, ClipboardSnapshot& snapshot, bool rich);
// The font suggestions: the installed names with the current field and the default, filtered by `text`.
void filter_font_field(MainWindow& window, const std::vector<std::string>& installed_families, std::string_view text);

void install_format_selected_handler(HomePage page, const HandlerContext& context,
                                     std::shared_ptr<ClipboardSnapshot> snapshot);
void install_json_node_handler(HomePage page, const HandlerContext& context,
                               std::shared_ptr<ClipboardSnapshot> snapshot);
void install_rich_preview_handler(HomePage page, const HandlerContext& context,
                                  std::shared_ptr<ClipboardSnapshot> snapshot);
void install_font_filter_handler(MainWindow& window, const HandlerContext& context,
                                 std::shared_ptr<const std::vector<std::string>> installed_families);

}  // namespace rararodar
