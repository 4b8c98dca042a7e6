#pragma once

// The pages' side of the running program: the history page's rows and thumbnails, the home page's run
// context over the run's sources, the snippets' copies, and what a new clipboard content changes on the pages.

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ai/smart_action_state.h"
#include "app/home_page/run_pages.h"
#include "app/wiring/armed_paste.h"
#include "app/wiring/run_sources.h"
#include "common/named_mutex.h"
#include "runtime/lifecycle_gate.h"
#include "app/window/late_slots.h"
#include "settings/settings_file.h"
#include "services/clipboard_capture.h"
#include "services/history_change_feed.h"
#include "store/snippet_store.h"
#include "ui/history_page_lifetime.h"
#include "ui/transformation_list.h"
#include "ui/main_window.h"

namespace rararodar {

struct AiConsentContext;
struct HistoryHandlerContext;
struct TransformationRunContext;
struct SnippetHandlerContext;
struct FloatingWidgetRuntimeState;
class QuickActionPresenter;
class AiService;
class ConsentTargetPort;
class DesktopOpener;
struct HtmlPreviewState;
class ShellDialogPort;

struct PageWiringParts {
  std::shared_ptr<LifecycleGate> gate;
  QPointer<QQuickWindow> window;
  MainWindow facade;
  std::filesystem::path data_folder;
  std::shared_ptr<std::atomic<bool>> auto_paste_enabled;
  std::optional<SnippetStore> snippet_store;  // none when snippets.json could not be opened
  std::vector<SnippetItem> snippets;
  // The floating widget's settings as the last save left them.
  std::shared_ptr<NamedMutex<FloatingWidgetRuntimeState>> floating_widget;
  // The AI service for AI transformations and the consent question; none without a usable provider.
  std::shared_ptr<AiService> ai_service = {};
  std::shared_ptr<ConsentTargetPort> consent = {};
  // settings.json, where the pinned transformations are kept; none without a settings file.
  std::shared_ptr<NamedMutex<SettingsStore>> settings = {};
  // The smart-action recommendation that loading a history item or copying a snippet cancels.
  std::shared_ptr<SmartActionState> recommendation = {};
  // The consent question a run waits behind while it is shown; none: a run opens its question at once.
  std::shared_ptr<AiConsentContext> consent_question = {};
  // The runs' file dialogs and browser opens, which the macros share, and the HTML preview's page and opener.
  std::shared_ptr<ShellDialogPort> shell = {};
  std::shared_ptr<HtmlPreviewState> html_preview = {};
  std::shared_ptr<DesktopOpener> opener = {};
};

// The history page's handlers' context over the armed paste, before the capture road gives it the store.
std::shared_ptr<HistoryHandlerContext> make_history_context(std::shared_ptr<LifecycleGate> gate,
                                                            QPointer<QQuickWindow> window, MainWindow facade,
                                                            std::shared_ptr<std::atomic<bool>> auto_paste_enabled,
                                                            const ArmedPaste& paste);

// The pages a home page run changes are these (RunPages), over the sources held here.
class PageWiring : private RunPages {
 public:
  // `quick_action` is the card shown for new copies made in other programs; none shows no card.
  PageWiring(PageWiringParts parts, std::shared_ptr<HistoryHandlerContext> history, const ArmedPaste& paste,
             RunSources run, QuickActionPresenter* quick_action);
  ~PageWiring() override;
  PageWiring(const PageWiring&) = delete;
  PageWiring& operator=(const PageWiring&) = delete;

  // What the history page's handlers work on; filled in further once the capture road runs.
  std::shared_ptr<HistoryHandlerContext> history_context() const { return history_; }

  // What the snippets page's handlers work on.
  std::shared_ptr<SnippetHandlerContext> snippet_context() const { return snippets_; }

  // What the home page's run, pin and image handlers work on.
  std::shared_ptr<TransformationRunContext> run_context() const { return run_; }

  // After an AI settings save: AI transformations run on `service` (none: AI is unavailable) and the list
  // is rebuilt to match.
  void ai_service_changed(std::shared_ptr<AiService> service, std::shared_ptr<ConsentTargetPort> consent);

  // The command palette's entries for a search text, on the page's current input and the snippets.
  void palette_query_changed(std::string_view query);

  // The home page's transformation list filtered by a search text.
  void transformation_query_changed(std::string_view query);

  // The transformations' registry, which the custom AI commands publish their ids into.
  std::shared_ptr<TransformationRegistry> registry() const { return registry_; }
  // After the custom AI commands or the macros changed: the transformation list and the palette follow on
  // the current input, the palette for the search it holds.
  void run_choices_changed();

  // After a settings save changed the floating widget's settings: the next copy is judged by them.
  void floating_widget_changed() { sync_quick_action_settings(); }
  // The floating widget's settings as the capture threads judge a copy by them.
  QuickActionSettings quick_action_settings() const;

  // On the UI thread once the capture road runs (`capture` absent when the history could not be opened):
  // the history page's handlers reach the store, and the page gets its rows and its thumbnails.
  void capture_started(const std::shared_ptr<ClipboardCaptureContext>& capture);

  // The capture road's context while it runs; none before it started or without a history.
  std::shared_ptr<ClipboardCaptureContext> capture_context() const { return capture_; }

  // On the UI thread after each handled change: the pages follow the new content and the history, each once
  // for a pass of several records (see ui_thread_completion_poster). Returns the content the home page
  // loaded, in `completion`; none when this record brought none for it.
  const ClipboardData* clipboard_changed(const ClipboardChangeCompletion& completion);

  // The history page's rows as its table holds them, with the current search.
  void refresh_history();

  // Where the capture road's steps of the history go: to the history page's rows, on the UI thread.
  HistoryChangePoster history_change_poster() const;

 private:
  PageWiringParts parts_;
  std::shared_ptr<HistoryHandlerContext> history_;
  std::unique_ptr<QTimer> thumbnails_;
  std::shared_ptr<TransformationRunContext> run_;
  std::shared_ptr<TransformationRegistry> registry_;  // the one the run context reads, kept writable
  MacroListSource macros_;
  std::shared_ptr<NamedMutex<std::vector<CustomAiListEntry>>> custom_ai_entries_;
  std::shared_ptr<SnippetHandlerContext> snippets_;
  QuickActionPresenter* quick_action_;
  std::shared_ptr<ClipboardCaptureContext> capture_;
  // A copy made while the window was hidden left the home page's preview to the window's next show.
  bool preview_pending_ = false;
  QMetaObject::Connection preview_on_show_;
  // Brings the history page's rows while the wiring lives.
  QPointer<HistoryPageLifetime> history_page_lifetime_;
  void show_pending_preview();

  void sync_quick_action_settings();
  void show_quick_action(const QuickActionPreview& preview);

  std::optional<std::string> shown_text() const;
  std::vector<CustomAiListEntry> custom_ai_list() const;
  void refresh_transformations(const ClipboardData* input);

  void refresh_list(HomePage page, std::string_view search_text, const ClipboardData* input,
                    std::span<const std::string> pinned) override;
  void show_content(HomePage page, const ClipboardData& content) override;
  void reload_history(HistoryPage page) override;
  [[nodiscard]] bool save_pins(std::span<const std::string> ids) override;
};

// The run context's, which it lists itself.
LateSlots late_slots(const PageWiring& pages);

}  // namespace rararodar
