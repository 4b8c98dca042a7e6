#include "ui/main_window_scene.h"

#include <QEvent>
#include <QFont>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTextLayout>

#include <algorithm>

#include "platform/mapped_file_pages.h"
#include "ui/history_page_lifetime.h"
#include "ui/scene_graph_resources.h"

namespace rararodar {
namespace {

constexpr char kSceneActive[] = "scene_active";
// The content's shell and the pages the two hotkeys open, relative to the window's file.
constexpr const char* kPreparedFiles[] = {"MainWindowContent.qml", "home/HomePage.qml", "history/HistoryPage.qml"};
// The content font's size (MainWindowContent.qml).
constexpr int kContentPixelSize = 14;
// The content's items are deleted by the event loop after the loader lets them go; the heap is handed
// back once they are.
constexpr std::chrono::milliseconds kReturnHeapDelay{250};
}  // namespace

MainWindowSceneLifetime::MainWindowSceneLifetime(QQuickWindow& window, std::chrono::milliseconds drop_delay)
    : QObject(&window), window_(window), history_page_(new HistoryPageLifetime(window)) {
  drop_timer_.setSingleShot(true);
  drop_timer_.setInterval(drop_delay);
  connect(&drop_timer_, &QTimer::timeout, this, &MainWindowSceneLifetime::drop_when_unseen);
  window.installEventFilter(this);
}

bool MainWindowSceneLifetime::scene_built(const QQuickWindow& window) {
  return window.property(kSceneActive).toBool();
}

bool MainWindowSceneLifetime::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  // The show event comes before the window is mapped, so the first frame already draws the content. It is
  // drawn here too, so that the map finds it drawn.
  if (event->type() == QEvent::Show) {
    drop_timer_.stop();
    build();
    history_page_->window_shown();
    (void)draw_before_map(window_);
  } else if (event->type() == QEvent::Hide) {
    history_page_->window_hidden();
    drop_timer_.start();
  }
  return false;
}

bool MainWindowSceneLifetime::build_and_show(QQuickWindow& window, const std::function<void()>& after_show) {
  auto* lifetime = window.findChild<MainWindowSceneLifetime*>(QString(), Qt::FindDirectChildrenOnly);
  if (lifetime == nullptr) {
    window.show();
    after_show();
    return window.isVisible();
  }
  // The content is built before the window is mapped, so that the window's first frame draws it: mapped
  // first, the window stays black while the content is built.
  lifetime->build();
  const bool waits = !lifetime->history_page_->show_when_drawn([&window, after_show] {
    window.show();
    after_show();
  });
  return waits || window.isVisible();
}

void MainWindowSceneLifetime::build() {
  if (scene_built(window_)) return;
  window_.setProperty(kSceneActive, true);
  history_page_->content_built();
}

void MainWindowSceneLifetime::prepare_content_after(std::chrono::milliseconds delay) {
  QTimer::singleShot(delay, this, &MainWindowSceneLifetime::prepare_content);
}

bool MainWindowSceneLifetime::content_prepared() const {
  return !prepared_.empty() &&
         std::ranges::all_of(prepared_, [](const auto& component) { return component->isReady(); });
}

void MainWindowSceneLifetime::prepare_content() {
  QQmlEngine* engine = qmlEngine(&window_);
  QQmlContext* context = qmlContext(&window_);
  if (engine == nullptr || context == nullptr || !prepared_.empty()) return;
  for (const char* file : kPreparedFiles) {
    const QUrl url = context->resolvedUrl(QUrl(QString::fromLatin1(file)));
    prepared_.push_back(std::make_unique<QQmlComponent>(engine, url, QQmlComponent::PreferSynchronous));
  }
  // The first text laid out in the content font finds its font files and the fallbacks for Japanese text.
  QFont font;
  font.setFamilies({window_.property("content_font_family").toString()});
  font.setPixelSize(kContentPixelSize);
  QTextLayout layout(QStringLiteral("変換 Aa"), font);
  layout.beginLayout();
  (void)layout.createLine();
  layout.endLayout();
  warm_up();
}

void MainWindowSceneLifetime::warm_up() {
  if (window_.isVisible() || scene_built(window_) || !window_.handle()) return;
  // Built and drawn once off the screen, the content stays for the first show, which then only maps the
  // window and paints it. The image it was drawn into goes; the first show paints a new one whole. A hide
  // lets the content go as it always does. The history page is built with it, behind the page shown.
  build();
  (void)window_.grabWindow();
  (void)release_hidden_window_backing_store(window_);
}

void MainWindowSceneLifetime::drop_when_unseen() {
  if (window_.isVisible() || !scene_built(window_)) return;
  if (window_.property("modal_overlay_open").toBool()) {
    drop_timer_.start();
    return;
  }
  if (history_page_->unseen_for_long()) {
    QMetaObject::invokeMethod(&window_, "close_row_context_menu");
    // What the rows leave is deleted by the event loop; the heap is handed back once it is.
    QTimer::singleShot(kReturnHeapDelay, this, &MainWindowSceneLifetime::give_back_hidden_memory);
    return;
  }
  let_go();
  ++drops_;
}

void MainWindowSceneLifetime::let_go() {
  QMetaObject::invokeMethod(&window_, "close_row_context_menu");
  window_.setProperty(kSceneActive, false);
  history_page_->content_let_go();
  QTimer::singleShot(kReturnHeapDelay, this, [this] {
    if (!scene_built(window_)) give_back_hidden_memory();
  });
}

void MainWindowSceneLifetime::give_back_hidden_memory() {
  if (window_.isVisible()) return;
  if (QQmlEngine* engine = qmlEngine(&window_)) {
    engine->collectGarbage();
    // The types of the pages the content built go with it, but for the prepared ones the hotkeys open.
    engine->trimComponentCache();
  }
  // The image the window was drawn into (about 3 MB) goes too; the next show paints a new one whole.
  (void)release_hidden_window_backing_store(window_);
  (void)release_removed_scene_nodes(window_);
  // The code the content ran and the font files' pages its glyphs were drawn from (about 8 MB for the CJK
  // fonts) would otherwise stay in memory until the program ends. If the release fails, the pages just stay.
  (void)release_idle_pages();
}

}  // namespace rararodar
