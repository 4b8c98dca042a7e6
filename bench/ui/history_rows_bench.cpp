// What the history page's rows cost a show: the window's content is built on the history page over a list of
// 10,000 rows and drawn once (offscreen, with the software scene graph the program uses), then let go, as a show
// after the content was let go does. The figure is the build and the first frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/color_scheme_provider.h"
#include "ui/main_window_loader.h"

namespace rararodar {
namespace {

void ensure_offscreen_application() {
  if (QGuiApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", "1");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  static int argc = 1;
  static char name[] = "ui_history_rows_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

std::vector<HistoryRowData> history_rows(int count) {
  std::vector<HistoryRowData> rows(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    HistoryRowData& row = rows[static_cast<size_t>(i)];
    row.item_id = "5b1e0c9a-0000-4000-8000-" + std::to_string(100000000000 + i);
    row.preview_text = "Item " + std::to_string(count - i) + ": notes report invoice quick clipboard 東京 資料 draft";
    row.kind_label = "Text";
    row.title = "クリップボード取得";
    row.time_text = "05/01 12:34";
    row.timestamp = "2024-05-01T12:34:56.789";
    row.thumbnail_state = "none";
    row.has_text = true;
    row.has_source_data = true;
    row.index = i;
  }
  return rows;
}

void drain() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BM_HistoryPageBuiltWithRows(benchmark::State& state) {
  ensure_offscreen_application();
  QQmlEngine engine;
  FixedColorSchemeProvider provider(SystemColorScheme::light);
  QString errors;
  auto loaded = load_main_window(engine, provider, &errors, MainWindowContent::deferred);
  if (!loaded) return state.SkipWithError(("the window did not load: " + errors.toStdString()).c_str());
  QQuickWindow& window = *loaded->window;
  loaded->facade.set_content_font_family("Noto Sans CJK JP");
  loaded->facade.set_current_page("history");
  window.resize(1000, 800);
  window.show();
  drain();
  const std::vector<HistoryRowData> rows = history_rows(static_cast<int>(state.range(0)));
  auto& model = loaded->facade.history_page().properties()->history_rows_rows();
  for (auto _ : state) {
    std::vector<HistoryRowData> shown = rows;
    QElapsedTimer timer;
    timer.start();
    window.setProperty("scene_active", true);
    model.set_rows(std::move(shown));
    (void)window.grabWindow();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    window.setProperty("scene_active", false);
    model.release_rows();
    drain();
  }
}
BENCHMARK(BM_HistoryPageBuiltWithRows)->Arg(0)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace rararodar
