#pragma once

// The pages' part of a palette command: each request goes straight to the page's own handler.

#include <memory>
#include <string>
#include <utility>

#include "app/window/palette_handlers.h"
#include "app/wiring/settings_page_open.h"
#include "ui/main_window.h"

namespace rararodar {

struct SettingsSaveServices;
struct SnippetHandlerContext;
struct TransformationRunContext;

// The page handlers a palette command reaches. A page the program runs without has none and takes no
// request.
struct PalettePageHandlers {
  SettingsPageRefresh open_settings;
  std::shared_ptr<const SettingsSaveServices> settings_save;
  std::shared_ptr<TransformationRunContext> run;
  std::shared_ptr<SnippetHandlerContext> snippets;
};

// Opens the settings page, saves the settings, runs a transformation or macro on the home page's input
// (app/home_page/transformation_run_handlers.h), or copies and pastes a snippet.
class PalettePageRequests final : public PalettePages {
 public:
  explicit PalettePageRequests(PalettePageHandlers handlers) : handlers_(std::move(handlers)) {}
  void open_settings(MainWindow& window) override;
  void save_settings(MainWindow& window, const SaveSettingsRequest& settings) override;
  void run_transformation(MainWindow& window, const std::string& transformation_id) override;
  void copy_snippet(MainWindow& window, const std::string& snippet_id) override;

 private:
  PalettePageHandlers handlers_;
};

}  // namespace rararodar
