#pragma once

// The transform page's preview switches (format chip, JSON node, rich view).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/home_page/clipboard_snapshot.h"
#include "clipboard/clipboard_data.h"
#include "common/named_mutex.h"
#include "runtime/lifecycle_gate.h"
#include "ui/home_page.h"

namespace rararodar {

void select_clipboard_format(HomePage page, ClipboardSnapshot& snapshot, std::string_view format);
void toggle_json_node(HomePage page, ClipboardSnapshot& snapshot, std::string_view path);
void toggle_rich_preview(HomePage page, ClipboardSnapshot& snapshot, bool rich);

// A switch acts only while the program runs, on the UI thread.
struct PreviewSwitchAdmission {
  std::shared_ptr<LifecycleGate> gate;
  std::thread::id ui_thread;
};

void install_format_selected_handler(HomePage page, const PreviewSwitchAdmission& admission,
                                     std::shared_ptr<ClipboardSnapshot> snapshot);
void install_json_node_handler(HomePage page, const PreviewSwitchAdmission& admission,
                               std::shared_ptr<ClipboardSnapshot> snapshot);
void install_rich_preview_handler(HomePage page, const PreviewSwitchAdmission& admission,
                                  std::shared_ptr<ClipboardSnapshot> snapshot);

}  // namespace rararodar
