#include "ui/qml_types.h"

#include <QQmlEngine>
#include <QVariantMap>

#include <limits>
#include <mutex>

#include "ui/accessible_announcer.h"
#include "ui/box_layout.h"
#include "ui/build_features.h"
#include "ui/change_reaction.h"
#include "ui/image_view.h"
#include "ui/interface_page_types.h"
#include "ui/home_geometry_entry.h"
#include "ui/host_api_reference_entry.h"
#include "ui/settings_page_entry.h"
#include "ui/settings_ai_entry.h"
#include "ui/preview_image_item.h"
#include "ui/quick_action_window_properties.h"
#include "ui/qml_rule_entries.h"
#include "ui/main_window_properties.h"
#include "ui/row_list_model.h"
#include "ui/ui_palette.h"

namespace rararodar {

QVariantList BoxLayoutSolver::solve(const QVariantList& cells, double available, double padding,
                                    double spacing) const {
  std::vector<BoxCell> box_cells;
  box_cells.reserve(static_cast<std::size_t>(cells.size()));
  for (const QVariant& cell : cells) {
    const QVariantMap map = cell.toMap();
    BoxCell box;
    box.minimum = map.value(QStringLiteral("minimum"), 0.0).toDouble();
    box.preferred = map.value(QStringLiteral("preferred"), 0.0).toDouble();
    box.maximum = map.value(QStringLiteral("maximum"), std::numeric_limits<double>::infinity()).toDouble();
    box.stretch = map.value(QStringLiteral("stretch"), 0.0).toDouble();
    box_cells.push_back(box);
  }
  QVariantList solved;
  for (const BoxPlacement& placement : solve_vertical_box(box_cells, available, padding, spacing)) {
    solved.append(placement.position);
    solved.append(placement.size);
  }
  return solved;
}

void register_qml_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr const char* uri = "Rararodar.Ui";
    qmlRegisterType<MainWindowProperties>(uri, 1, 0, "MainWindowProperties");
    qmlRegisterType<QuickActionWindowProperties>(uri, 1, 0, "QuickActionWindowProperties");
    register_interface_page_types(uri);
    qmlRegisterUncreatableType<UiPalette>(uri, 1, 0, "UiPalette", QStringLiteral("made by the window loader"));
    qmlRegisterSingletonType<UiPalette>(uri, 1, 0, "FallbackPalette",
                                        [](QQmlEngine*, QJSEngine*) -> QObject* { return make_fallback_palette(); });
    qmlRegisterUncreatableType<RowListModelBase>(uri, 1, 0, "RowListModel", QStringLiteral("made by the interface"));
    qmlRegisterSingletonType<BoxLayoutSolver>(uri, 1, 0, "BoxLayout",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new BoxLayoutSolver; });
    qmlRegisterType<ChangeReaction>(uri, 1, 0, "ChangeReaction");
    qmlRegisterType<ImageView>(uri, 1, 0, "ImageView");
    qmlRegisterSingletonType<AccessibleAnnouncer>(
        uri, 1, 0, "AccessibleAnnouncer", [](QQmlEngine*, QJSEngine*) -> QObject* { return new AccessibleAnnouncer; });
    qmlRegisterSingletonType<KeyLayerEntry>(uri, 1, 0, "KeyLayer",
                                            [](QQmlEngine*, QJSEngine*) -> QObject* { return new KeyLayerEntry; });
    qmlRegisterSingletonType<UiGeometryEntry>(uri, 1, 0, "UiGeometry",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new UiGeometryEntry; });
    qmlRegisterSingletonType<HomeGeometryEntry>(
        uri, 1, 0, "HomeGeometry", [](QQmlEngine*, QJSEngine*) -> QObject* { return new HomeGeometryEntry; });
    qmlRegisterType<PreviewImageItem>(uri, 1, 0, "PreviewImageItem");
    qmlRegisterSingletonType<SettingsPageEntry>(
        uri, 1, 0, "SettingsGeometry", [](QQmlEngine*, QJSEngine*) -> QObject* { return new SettingsPageEntry; });
    qmlRegisterSingletonType<SettingsAiEntry>(
        uri, 1, 0, "SettingsAiRules", [](QQmlEngine*, QJSEngine*) -> QObject* { return new SettingsAiEntry; });
    qmlRegisterSingletonType<ReactionRulesEntry>(
        uri, 1, 0, "ReactionRules", [](QQmlEngine*, QJSEngine*) -> QObject* { return new ReactionRulesEntry; });
    qmlRegisterSingletonType<NavigationRulesEntry>(
        uri, 1, 0, "NavigationRules", [](QQmlEngine*, QJSEngine*) -> QObject* { return new NavigationRulesEntry; });
    qmlRegisterSingletonType<HostApiReferenceEntry>(
        uri, 1, 0, "HostApiReferenceContent", [](QQmlEngine*, QJSEngine*) -> QObject* { return new HostApiReferenceEntry; });
    qmlRegisterSingletonType<BuildFeatures>(uri, 1, 0, "BuildFeatures",
                                            [](QQmlEngine*, QJSEngine*) -> QObject* { return new BuildFeatures; });
  });
}

}  // namespace rararodar
