#include "app/wiring/page_wiring.h"

#include <ctime>
#include <mutex>
#include <utility>

#include "app/ai_consent/ai_consent_handlers.h"
#include "app/home_page/recommendation_stop.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/history_page/heap_after_history_changes.h"
#include "app/history_page/history_handlers.h"
#include "app/window/runtime_components.h"
#include "app/history_page/history_list.h"
#include "app/history_page/history_rows_while_shown.h"
#include "app/snippets_page/snippet_handlers.h"
#include "app/snippets_page/snippet_window_services.h"
#include "app/window/window_placement.h"
#include "common/clock.h"
#include "platform/mapped_file_pages.h"
#include "platform/paste_target.h"
#include "runtime/ui_thread_dispatch.h"
#include "settings/pinned_transformations.h"
#include "store/shared_history.h"
#include "transform/transformation_registry.h"
#include "ui/image_preview_scaling.h"
#include "ui/quick_action_presenter.h"
#include "ui/shown_window_timer.h"
#include "ui/command_palette_entries.h"
#include "ui/transformation_list.h"

#include <QGuiApplication>
#include "ui/transform_page_content.h"

namespace rararodar {

std::shared_ptr<HistoryHandlerContext> make_history_context(std::shared_ptr<LifecycleGate> gate,
                                                            QPointer<QQuickWindow> window, MainWindow facade,
                                                            std::shared_ptr<std::atomic<bool>> auto_paste_enabled,
                                                            const ArmedPaste& paste) {
  auto history = std::make_shared<HistoryHandlerContext>();
  history->gate = std::move(gate);
  history->entries = std::make_shared<HistoryEntryList>("history");
  history->workflow = std::make_shared<ClipboardWorkflow>("clipboard workflow");
  history->snapshot = std::make_shared<ClipboardSnapshot>("clipboard");
  history->auto_paste_enabled = std::move(auto_paste_enabled);
  history->paste_target = paste.target;
  history->paste_desktop = paste.desktop;
  history->clock = paste.clock;
  history->hide_window = [window] {
    if (window) (void)hide_main_window(*window);
  };
  history->cursor_y = window_cursor_y(window.data());
  history->history_available = false;
  use_window_for_history(*history, facade);
  history->post_change = history_change_poster(*history, facade.history_page());
  return history;
}

PageWiring::PageWiring(PageWiringParts parts, std::shared_ptr<HistoryHandlerContext> history, const ArmedPaste& paste,
                       RunSources run, QuickActionPresenter* quick_action)
    : parts_(std::move(parts)),
      history_(std::move(history)),
      registry_(std::move(run.registry)),
      macros_(std::move(run.macros)),
      custom_ai_entries_(std::move(run.custom_ai_entries)),
      quick_action_(quick_action) {
  run_ = std::make_shared<TransformationRunContext>();
  run_->gate = parts_.gate;
  run_->snapshot = history_->snapshot;
  run_->pinned = std::make_shared<PinnedTransformations>("pinned transformations");
  if (parts_.settings) {
    // A stored list that breaks the limits is ignored as a whole: the page starts without pins.
    if (auto stored = read_pinned_transformation_ids(parts_.settings->lock()->document)) *run_->pinned->lock() = *stored;
  }
  run_->worker_template.registry = registry_;
  run_->worker_template.runtime_definitions = std::move(run.custom_ai_runs);
  run_->worker_template.macro_runtime = std::move(run.macro_runtime);
  run_->approval_question = std::move(run.approval_question);
  run_->worker_template.ai_service = parts_.ai_service;
  run_->consent = parts_.consent;
  if (parts_.consent_question) {
    run_->wait_for_shown_consent_question = [question = parts_.consent_question](
                                                AiConsentDialog shown, std::move_only_function<void()> open) {
      return wait_for_shown_question(shown, question, std::move(open));
    };
  }
  run_->worker_template.shell = parts_.shell;
  run_->worker_template.html_preview = parts_.html_preview;
  run_->worker_template.opener = parts_.opener;
  run_->worker_template.auto_paste_enabled = parts_.auto_paste_enabled;
  run_->worker_template.paste_target = paste.worker_target;
  run_->worker_template.paste_executor = paste.worker_executor;
  run_->post_to_ui = [](std::move_only_function<void()> closure) { return post_to_ui_thread(std::move(closure)); };
  run_->pages = this;
  if (parts_.window) {
    preview_on_show_ = QObject::connect(parts_.window, &QWindow::visibleChanged, parts_.window, [this](bool visible) {
      if (visible) show_pending_preview();
    });
    auto* heap = new HeapAfterHistoryChanges(*parts_.window, [] { (void)release_idle_pages(); }, heap_hand_back_delays());
    history_->post_change = telling_heap_of_changes(std::move(history_->post_change), heap);
  }
  history_->load_transform_page = [this](const ClipboardData& content) {
    stop_recommendation_for_loaded_content(parts_.recommendation, parts_.facade);
    show_content(parts_.facade.home_page(), content);
    refresh_transformations(&content);
  };

  snippets_ = std::make_shared<SnippetHandlerContext>();
  snippets_->gate = parts_.gate;
  snippets_->snippets = std::make_shared<SnippetList>("snippet", std::move(parts_.snippets));
  snippets_->list_available = parts_.snippet_store.has_value();
  snippets_->store = std::make_shared<SnippetStoreSlot>("snippet store", std::move(parts_.snippet_store));
  snippets_->window = snippet_window_services(parts_.facade, parts_.recommendation);
  snippets_->copy.publish = [history = history_](const ClipboardData& content) {
    return history->service && publish_clipboard_via_port(*history->service, content).has_value();
  };
  snippets_->copy.snapshot_text = [this] { return shown_text(); };
  snippets_->copy.after_copy = [this](const ClipboardData& content) {
    *history_->snapshot->lock() = content;
    show_content(parts_.facade.home_page(), content);
    refresh_transformations(&content);
  };
  snippets_->copy.paste = [history = history_](const ClipboardData&) -> std::optional<bool> {
    if (!history->auto_paste_enabled || !history->auto_paste_enabled->load() || !history->paste_desktop) {
      return std::nullopt;
    }
    const PasteOutcome outcome = paste_to_target(*history->paste_target, *history->paste_desktop, *history->clock);
    if (outcome == PasteOutcome::NoTarget) return std::nullopt;
    return outcome == PasteOutcome::Pasted;
  };
  snippets_->copy.hide_window = history_->hide_window;
}

PageWiring::~PageWiring() {
  QObject::disconnect(preview_on_show_);
  if (history_page_lifetime_) {
    history_page_lifetime_->set_row_source({});
    history_->rows_state.rows_in = nullptr;
  }
}

void PageWiring::capture_started(const std::shared_ptr<ClipboardCaptureContext>& capture) {
  capture_ = capture;
  sync_quick_action_settings();
  if (capture) {
    history_->entries = capture->history_entries;
    history_->service = capture->history_service;
    history_->clipboard = capture->clipboard_system;
    if (capture->workflow_state) history_->workflow = capture->workflow_state;
    history_->history_available = true;
    run_->worker_template.history_service = capture->history_service;
    run_->worker_template.clipboard_system = capture->clipboard_system;
    run_->worker_template.legacy_workflow = capture->workflow_state;
  }
  if (parts_.window) {
    history_page_lifetime_ = HistoryPageLifetime::of(*parts_.window);
    if (history_page_lifetime_) {
      bring_history_rows_through(*history_, parts_.facade.history_page(), *history_page_lifetime_);
    }
  }
  refresh_history();
  // The first step brings every row, unless a copy's step brought them already.
  if (history_->service) {
    (void)follow_history_store(history_->service->history(), *history_->entries, history_->post_change);
  }
  SnippetsPage snippets_page = parts_.facade.snippets_page();
  refresh_snippet_list(*snippets_, snippets_page);
  if (history_->history_available) thumbnails_ = start_history_thumbnails(parts_.facade, parts_.data_folder);
  // Thumbnails are for rows on screen: a hidden window needs none.
  if (thumbnails_ && parts_.window) run_timer_while_shown(*thumbnails_, *parts_.window);
}

// The capture thread decides whether a copy gets a card; it reads the floating widget's settings from here.
QuickActionSettings PageWiring::quick_action_settings() const {
  if (!parts_.floating_widget) return {};
  FloatingWidgetRuntimeState widget;
  if (auto held = parts_.floating_widget->try_lock_tolerant()) widget = **held;
  return QuickActionSettings{widget.enabled, widget.for_text, widget.for_image, widget.for_files};
}

void PageWiring::sync_quick_action_settings() {
  if (!capture_ || !capture_->quick_action_settings || !parts_.floating_widget) return;
  if (auto settings = capture_->quick_action_settings->try_lock_tolerant()) **settings = quick_action_settings();
}

void PageWiring::show_quick_action(const QuickActionPreview& preview) {
  if (quick_action_ == nullptr || !parts_.floating_widget) return;
  // A copy made in our own window gets no card.
  if (QGuiApplication::focusWindow() != nullptr) return;
  FloatingWidgetRuntimeState widget;
  if (auto held = parts_.floating_widget->try_lock_tolerant()) widget = **held;
  if (!widget.enabled) return;
  auto token = lifecycle_gate_enter(parts_.gate);
  if (!token) return;
  QuickActionShowContent content{QString::fromStdString(preview.kind), QString::fromStdString(preview.text), {}};
  if (preview.image) content.image = to_qimage(scale_image_preview(*preview.image, kSmallPreviewWidth, kSmallPreviewHeight));
  // The card's hold on the gate ends when it hides or a later card replaces it.
  auto held = std::make_shared<std::optional<LifecycleToken>>(std::move(token));
  quick_action_->show(std::move(content),
                      {static_cast<int64_t>(widget.width), static_cast<int64_t>(widget.height),
                       static_cast<int64_t>(widget.duration_ms)},
                      [held] { held->reset(); });
}

const ClipboardData* PageWiring::clipboard_changed(const ClipboardChangeCompletion& completion) {
  const ClipboardData* loaded = nullptr;
  sync_quick_action_settings();
  // What a later record of the same pass replaces at once is not built for this one.
  if (completion.quick_action_preview && !completion.later_preview_follows) {
    show_quick_action(*completion.quick_action_preview);
  }
  if (completion.new_clipboard_content && !completion.later_content_follows) {
    *history_->snapshot->lock() = *completion.new_clipboard_content;
    // The preview is built for a window that shows it; a hidden one builds it at its next show.
    if (parts_.window && !parts_.window->isVisible()) {
      load_transform_page_content(parts_.facade.home_page(), *completion.new_clipboard_content, ContentPreview::Deferred);
      preview_pending_ = true;
    } else {
      show_content(parts_.facade.home_page(), *completion.new_clipboard_content);
    }
    refresh_transformations(&*completion.new_clipboard_content);
    loaded = &*completion.new_clipboard_content;
  }
  if (completion.oversized != OversizedCopy::None && !completion.later_content_follows) {
    // The content shown before is no longer the clipboard's: nothing may run on it.
    *history_->snapshot->lock() = std::nullopt;
    preview_pending_ = false;
    load_oversized_transform_page_content(parts_.facade.home_page(),
                                          completion.oversized == OversizedCopy::Text ? "text" : "image");
    refresh_transformations(nullptr);
  }
  // The history's rows came with the store's step, posted before this record.
  return loaded;
}

void PageWiring::show_pending_preview() {
  if (!std::exchange(preview_pending_, false)) return;
  auto held = history_->snapshot->try_lock_tolerant();
  if (held && **held) show_content_preview(parts_.facade.home_page(), ***held);
}

void PageWiring::refresh_transformations(const ClipboardData* input) {
  auto pinned = run_->pinned->lock();
  refresh_list(parts_.facade.home_page(), "", input, *pinned);
}

std::optional<std::string> PageWiring::shown_text() const {
  auto held = history_->snapshot->try_lock_tolerant();
  if (!held || !**held) return std::nullopt;
  return (***held).text();
}

void PageWiring::palette_query_changed(std::string_view query) {
  if (!registry_) return;
  const std::optional<ClipboardData> input =
      current_transform_page_input(parts_.facade.home_page(), *history_->snapshot);
  const std::vector<CustomAiListEntry> custom_ai = custom_ai_list();
  auto snippets = snippets_->snippets->lock();
  const auto macros = macros_ ? macros_() : std::vector<RuntimeMacroListEntry>{};
  CommandPalette palette = parts_.facade.command_palette();
  build_command_palette(palette, TransformationListSources{*registry_, custom_ai, macros, {}}, *snippets, query,
                        input ? &*input : nullptr);
}

std::vector<CustomAiListEntry> PageWiring::custom_ai_list() const {
  if (!custom_ai_entries_) return {};
  return *custom_ai_entries_->lock();
}

void PageWiring::run_choices_changed() {
  const std::optional<ClipboardData> input =
      current_transform_page_input(parts_.facade.home_page(), *history_->snapshot);
  refresh_transformations(input ? &*input : nullptr);
  palette_query_changed(parts_.facade.command_palette().get_command_palette_query());
}

void PageWiring::transformation_query_changed(std::string_view query) {
  HomePage page = parts_.facade.home_page();
  const std::optional<ClipboardData> input = current_transform_page_input(page, *history_->snapshot);
  auto pinned = run_->pinned->lock();
  refresh_list(page, query, input ? &*input : nullptr, *pinned);
}

void PageWiring::ai_service_changed(std::shared_ptr<AiService> service, std::shared_ptr<ConsentTargetPort> consent) {
  if (registry_) registry_->set_ai_transport_available(service != nullptr);
  run_->worker_template.ai_service = std::move(service);
  run_->consent = std::move(consent);
  transformation_query_changed("");
}

void PageWiring::refresh_list(HomePage page, std::string_view search_text, const ClipboardData* input,
                              std::span<const std::string> pinned) {
  if (!registry_) return;
  const std::vector<CustomAiListEntry> custom_ai = custom_ai_list();
  const auto macros = macros_ ? macros_() : std::vector<RuntimeMacroListEntry>{};
  refresh_transformation_list(page, TransformationListSources{*registry_, custom_ai, macros, {}}, search_text, input,
                              pinned);
}

void PageWiring::show_content(HomePage page, const ClipboardData& content) {
  preview_pending_ = false;
  load_transform_page_content(page, content);
}

// The run's result was recorded by its publish, which the capture skips: the list is read again.
void PageWiring::reload_history(HistoryPage page) { reload_history_list(*history_, page); }

bool PageWiring::save_pins(std::span<const std::string> ids) {
  return parts_.settings && save_pinned_transformations(*parts_.settings->lock(), ids).has_value();
}

void PageWiring::refresh_history() {
  if (!history_->rows_state.held) return;
  show_history_rows(parts_.facade.history_page(), history_->rows, parts_.facade.get_search_text(),
                    history_->history_available);
}

HistoryChangePoster PageWiring::history_change_poster() const { return history_->post_change; }

LateSlots late_slots(const PageWiring& pages) {
  if (const auto run = pages.run_context()) return late_slots(*run);
  return {};
}

}  // namespace rararodar
