// The main window's QML on the offscreen platform: bindings, slots, geometry, timers and input.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <QMetaMethod>

#include <array>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "offscreen_window.h"
#include "ui/window_interface_reflection.h"

namespace rararodar {
namespace {

using test::OffscreenMainWindow;

// Every object of the window: items hang under the content item, other objects under the window.
QSet<QObject*> all_objects(OffscreenMainWindow& main) {
  // The two searches can meet the same object, and findChildren descends through the whole tree.
  // The set drops such duplicates, which matters to the caller that counts slots.
  QSet<QObject*> objects;
  for (QObject* object : main.window().findChildren<QObject*>()) objects.insert(object);
  for (QObject* object : main.window().contentItem()->findChildren<QObject*>()) objects.insert(object);
  return objects;
}

// Reads which slots are active from the live object tree, so a test can compare the complete set.
// Comparing the set also shows slots that are open but should not be, which a check of a single
// slot would miss.
std::set<int> active_slots(OffscreenMainWindow& main) {
  std::set<int> active;
  for (QObject* object : all_objects(main)) {
    const QString name = object->objectName();
    if (!name.startsWith(QStringLiteral("slot_"))) continue;
    // The number is the second part of the name when split at underscores: "slot_5_HomePage" gives
    // "5" and then 5. A slot whose name lacks a number there would be reported as 0, since toInt
    // returns 0 on failure.
    if (object->property("active").toBool()) active.insert(name.section('_', 1, 1).toInt());
  }
  return active;
}

TEST(MainWindowQml, AllThirtySlotsExistAndStartWithNavigationAndHome) {
  OffscreenMainWindow main;
  int slot_count = 0;
  for (QObject* object : all_objects(main)) {
    if (object->objectName().startsWith(QStringLiteral("slot_"))) ++slot_count;
  }
  EXPECT_EQ(slot_count, 30);
  EXPECT_EQ(active_slots(main), (std::set<int>{3, 5}));
  QObject* home = main.object("slot_5_HomePage")->property("item").value<QObject*>();
  // ASSERT rather than EXPECT, because the next line dereferences the pointer; a null page must
  // end the test instead of crashing it.
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->objectName(), QStringLiteral("home_page"));
  // A page that is not shown holds nothing.
  EXPECT_EQ(main.object("slot_7_AboutPage")->property("item").value<QObject*>(), nullptr);
  EXPECT_EQ(main.window().title(), QStringLiteral("Rararodar Native"));
  EXPECT_TRUE(main.window().flags() & Qt::FramelessWindowHint);
}

// Checks the activation rule of the slots by setting one or two properties on a fresh window and
// comparing all active slots. The starting set is {3, 5}, so most dialogs simply add their own
// number, while compact mode takes 3 away and an unknown page takes 5 away.
TEST(MainWindowQml, SlotConditions) {
  struct Case {
    const char* description;
    std::function<void(OffscreenMainWindow&)> apply;
    std::set<int> expected;
  };
  auto set = [](const char* name, QVariant value) {
    return [name, value](OffscreenMainWindow& main) { main.set_root_property(name, value); };
  };
  // Applies a before b. Nesting it gives three steps: the row with the palette over the compact
  // menu first sets compact mode, then opens the menu, then the palette, and expects slot 16 gone
  // while 17 stays.
  auto both = [](std::function<void(OffscreenMainWindow&)> a, std::function<void(OffscreenMainWindow&)> b) {
    return [a, b](OffscreenMainWindow& main) { a(main); b(main); };
  };
  // Page names are matched exactly: "history" shows slot 8, whereas "History" matches no page and
  // leaves {3}. The host API row shows a condition on two properties: alone the flag changes
  // nothing, together with the macro editor it adds 26 next to 22.
  const std::vector<Case> cases = {
      {"update page with its filler", set("current_page", "update"), {3, 4, 10}},
      {"history page", set("current_page", "history"), {3, 8}},
      {"unknown page shows no page", set("current_page", "History"), {3}},
      {"test-owned root", set("test_owned_root_active", true), {1, 2, 3, 5}},
      {"json preview",
       [](OffscreenMainWindow& main) { main.facade().home_page().set_json_markdown_preview_visible(true); },
       {3, 5, 11}},
      {"command palette", set("command_palette_visible", true), {3, 5, 12}},
      {"shortcut help", set("shortcut_help_visible", true), {3, 5, 13}},
      {"notification", set("notification_visible", true), {3, 5, 14}},
      {"history tooltip", set("history_tooltip_text", "id"), {3, 5, 15}},
      {"history confirm", set("history_confirm_mode", "delete"), {3, 5, 18}},
      {"snippet delete", set("snippet_delete_target_id", "s"), {3, 5, 19}},
      {"snippet editor", set("snippet_editor_visible", true), {3, 5, 20}},
      {"custom AI editor", set("custom_ai_editor_visible", true), {3, 5, 21}},
      {"macro editor", set("macro_editor_visible", true), {3, 5, 22}},
      {"snippet input", set("snippet_input_dialog_visible", true), {3, 5, 23}},
      {"AI consent", set("ai_consent_dialog_visible", true), {3, 5, 24}},
      {"macro approval", set("macro_approval_dialog_visible", true), {3, 5, 25}},
      {"host API reference needs the macro editor", set("host_api_dialog_visible", true), {3, 5}},
      {"host API reference with the macro editor",
       both(set("host_api_dialog_visible", true), set("macro_editor_visible", true)), {3, 5, 22, 26}},
      {"custom AI delete", set("custom_ai_delete_target_id", "c"), {3, 5, 27}},
      {"macro delete", set("macro_delete_target_id", "m"), {3, 5, 27}},
      {"network policy editor", set("network_policy_editor_visible", true), {3, 5, 28}},
      {"policy delete", set("policy_delete_kind", "network"), {3, 5, 29}},
      {"licence", set("license_dialog_visible", true), {3, 5, 30}},
      {"compact by setting", set("saved_compact_mode", true), {5, 17}},
      {"compact menu open", both(set("saved_compact_mode", true), set("compact_menu_open", true)), {5, 16, 17}},
      {"palette hides the open compact menu",
       both(both(set("saved_compact_mode", true), set("compact_menu_open", true)),
            set("command_palette_visible", true)),
       {5, 12, 17}},
      {"help hides the compact button and menu",
       both(both(set("saved_compact_mode", true), set("compact_menu_open", true)), set("shortcut_help_visible", true)),
       {5, 13}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.description);
    // Built inside the loop so that properties set by one row cannot leak into the next one's
    // expected set.
    OffscreenMainWindow fresh;
    test.apply(fresh);
    EXPECT_EQ(active_slots(fresh), test.expected);
  }
}

// Slot 27 serves two kinds of deletion, so its condition is an "or" over two ids. With both set,
// clearing the first must leave it open; it closes when the second is emptied too.
TEST(MainWindowQml, SettingsDeleteDialogStaysWhileEitherIdIsSet) {
  OffscreenMainWindow main;
  main.set_root_property("custom_ai_delete_target_id", "c");
  main.set_root_property("macro_delete_target_id", "m");
  main.set_root_property("custom_ai_delete_target_id", "");
  EXPECT_TRUE(active_slots(main).contains(27));
  main.set_root_property("macro_delete_target_id", "");
  EXPECT_FALSE(active_slots(main).contains(27));
}

// For each property, the general overlay flag must rise, and the two narrower flags must take the
// values given in the row. A history confirmation, for example, is a modal overlay but neither an
// editor nor a snippet dialog, hence false, false.
TEST(MainWindowQml, AggregateFlagsReachTheLogic) {
  struct Case {
    const char* property;
    QVariant value;
    bool editor;
    bool snippet;
  };
  const std::vector<Case> cases = {
      {"license_dialog_visible", true, true, false},       {"policy_delete_kind", "network", true, false},
      {"macro_delete_target_id", "m", true, false},        {"snippet_preview_visible", true, false, true},
      {"snippet_input_dialog_visible", true, false, true}, {"snippet_delete_target_id", "s", false, false},
      {"history_confirm_mode", "clear", false, false},     {"command_palette_visible", true, false, false},
      {"json_markdown_preview_visible", true, true, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.property);
    OffscreenMainWindow main;
    // Checked before the property is set, so that the true expected afterwards can be put down to
    // that property and not to something open from the start.
    EXPECT_FALSE(main.facade().get_modal_overlay_open());
    main.set_root_property(test.property, test.value);
    EXPECT_TRUE(main.facade().get_modal_overlay_open());
    EXPECT_EQ(main.root_property("editor_dialog_open").toBool(), test.editor);
    EXPECT_EQ(main.root_property("snippet_dialog_open").toBool(), test.snippet);
  }
}

// The flags count the modal frames that are open, not dialogs by name: one made here, which no list
// could know, counts while it lives; so does one whose keys the key layer knows, but only as a surface.
TEST(MainWindowQml, AnyOpenModalFrameCountsAsAnOverlay) {
  for (const bool keys_known : {false, true}) {
    SCOPED_TRACE(keys_known ? "keys known to the window" : "keys unknown to the window");
    OffscreenMainWindow main;
    QQmlComponent component(main.engine.get());
    // The source is compiled from memory, but the URL passed with it gives it a place under
    // qrc:/ui/. The relative import "dialogs" is resolved against that URL and would not be found
    // without it.
    component.setData(QByteArrayLiteral("import QtQuick\nimport \"dialogs\"\nModalFrame {}\n"),
                      QUrl(QStringLiteral("qrc:/ui/ModalFrameProbe.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The values go in as initial properties, so they are in place before creation completes.
    // Setting them afterwards would let the frame finish its setup without a window to report to.
    QObject* frame = component.createWithInitialProperties(
        {{QStringLiteral("main_window"), QVariant::fromValue<QObject*>(&main.window())},
         {QStringLiteral("keys_known_to_window"), keys_known}});
    ASSERT_NE(frame, nullptr) << component.errorString().toStdString();
    // This sets the visual parent, which puts the frame into the window's scene. It does not hand
    // over ownership, so the test still has to delete the frame itself.
    qobject_cast<QQuickItem*>(frame)->setParentItem(main.window().contentItem());
    EXPECT_TRUE(main.facade().get_modal_overlay_open());
    EXPECT_TRUE(main.facade().get_surface_holds_keys());
    // Here the two runs differ: with keys_known false the frame counts as an editor dialog, with
    // true it does not. The overlay and key-holding flags above are true in both.
    EXPECT_EQ(main.root_property("editor_dialog_open").toBool(), !keys_known);
    // Destroying the frame without closing it first must also take it out of the count. A count
    // lowered on closing alone would leave the flags stuck at true here.
    delete frame;
    EXPECT_FALSE(main.facade().get_modal_overlay_open());
    EXPECT_FALSE(main.root_property("editor_dialog_open").toBool());
  }
}

// Tests both sides of the width limit: 759 is compact, 760 is not. The same window is resized, so
// the layout must follow a change at run time and not just the starting size.
TEST(MainWindowQml, CompactSwitchAt760) {
  OffscreenMainWindow main(SystemColorScheme::light, 759, 760);
  QQuickItem* page_area = main.item("page_area");
  ASSERT_NE(page_area, nullptr);
  EXPECT_TRUE(main.root_property("compact_navigation").toBool());
  EXPECT_EQ(page_area->x(), 0);
  EXPECT_EQ(page_area->width(), 759);
  EXPECT_EQ(active_slots(main), (std::set<int>{5, 17}));
  // The page keeps a padding of 12 on both sides, so at 759 the slot starts at x 12 and is 759 -
  // 24 = 735 wide.
  EXPECT_EQ(main.item("slot_5_HomePage")->x(), 12);
  EXPECT_EQ(main.item("slot_5_HomePage")->width(), 759 - 24);

  main.window().resize(760, 760);
  QCoreApplication::processEvents();
  EXPECT_EQ(main.window().width(), 760);
  EXPECT_FALSE(main.root_property("compact_navigation").toBool());
  // Outside compact mode the navigation takes 100 of the 760 pixels, which leaves 660 for the
  // pages. Vertically the area starts at 24, so its height is 760 - 24 = 736.
  EXPECT_EQ(page_area->x(), 100);
  EXPECT_EQ(page_area->width(), 660);
  EXPECT_EQ(page_area->y(), 24);
  EXPECT_EQ(page_area->height(), 736);
  EXPECT_EQ(active_slots(main), (std::set<int>{3, 5}));
  EXPECT_EQ(main.item("slot_5_HomePage")->width(), 660 - 24);

  // The saved setting forces compact mode even though the window is still 760 wide, so the width
  // is one of two conditions and either is enough.
  main.facade().settings_page().set_saved_compact_mode(true);
  EXPECT_TRUE(main.root_property("compact_navigation").toBool());
  EXPECT_EQ(page_area->x(), 0);
}

TEST(MainWindowQml, MinimumSizeFollowsTheWorkArea) {
  OffscreenMainWindow main;
  EXPECT_EQ(main.window().minimumWidth(), 640);
  EXPECT_EQ(main.window().minimumHeight(), 600);
  // The minimum is the smaller of the normal minimum and the work area, per axis. A width of 1280
  // leaves 640 as it is, while a height of 560 lowers 600 to 560, so the window can still fit on a
  // low screen.
  main.facade().set_window_available_width(1280);
  main.facade().set_window_available_height(560);
  EXPECT_EQ(main.window().minimumWidth(), 640);
  EXPECT_EQ(main.window().minimumHeight(), 560);
}

TEST(MainWindowQml, UpdatePageStandsAboveItsFiller) {
  OffscreenMainWindow main;
  main.facade().set_current_page("update");
  QQuickItem* filler = main.item("slot_10_UpdatePageFiller");
  ASSERT_NE(filler, nullptr);
  ASSERT_NE(filler->property("item").value<QObject*>(), nullptr);
  // The update page asks for its own height; the filler takes the rest of the area inside the padding.
  QQuickItem* update = main.item("slot_4_UpdatePage");
  auto* page = update->property("item").value<QQuickItem*>();
  ASSERT_NE(page, nullptr);
  // Taken from the loaded page instead of being written here as a number, so the test survives
  // changes to the page's content. The positions below are worked out from it.
  const double own = page->implicitHeight();
  EXPECT_GT(own, 32);
  EXPECT_EQ(update->y(), 12);
  EXPECT_EQ(update->height(), own);
  // Padding, page and gap stack up: 12 above, the page's own height, then 12 between the two
  // slots. The filler gets what remains of 736 after the padding of 24, the page and the gap.
  EXPECT_EQ(filler->y(), 12 + own + 12);
  EXPECT_EQ(filler->height(), 736 - 24 - own - 12);

  // Swaps in a page of known height to get fixed numbers: the filler starts at 12 + 200 + 12 = 224
  // and is 736 - 24 - 200 - 12 = 500 high. It also shows that the layout follows when the loaded
  // page changes.
  update->setProperty("source", main.fixture("FixedHeightPage.qml"));
  QCoreApplication::processEvents();
  EXPECT_EQ(update->y(), 12);
  EXPECT_EQ(update->height(), 200);
  EXPECT_EQ(filler->y(), 224);
  EXPECT_EQ(filler->height(), 736 - 24 - 200 - 12);
  const QVariantList cache = main.root_property("page_layout_cache").toList();
  // The cache holds position and height in turn, first for the update page (12, 200), then for the
  // filler (224, 500). It must match the geometry checked above.
  EXPECT_EQ(cache, (QVariantList{12.0, 200.0, 224.0, 500.0}));
}

TEST(MainWindowQml, KeyboardHelpClipsThePages) {
  OffscreenMainWindow main;
  QQuickItem* wrapper = main.item("page_visibility_wrapper");
  ASSERT_NE(wrapper, nullptr);
  EXPECT_FALSE(wrapper->clip());
  main.facade().set_shortcut_help_visible(true);
  // In Qt Quick an item's children are drawn outside its bounds unless it clips. Shrinking the
  // wrapper to width 0 would therefore not hide the pages by itself; clip has to be on as well.
  EXPECT_TRUE(wrapper->clip());
  EXPECT_EQ(wrapper->width(), 0);
}

TEST(MainWindowQml, LocalizeBindingRetranslatesWhenItsHandlerIsInstalled) {
  OffscreenMainWindow main;
  QObject* status = main.object("status-text");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->property("text").toString(), QString());

  // Watches for writes to the status text. The count of 0 further down shows that the label
  // changed because the handler was installed, not because somebody set the text again.
  QSignalSpy status_writes(main.facade().properties(), &MainWindowProperties::status_text_changed);
  main.facade().on_localize_text([](const std::string& text) { return "[" + text + "]"; });
  EXPECT_EQ(status->property("text").toString(), QString::fromUtf8("[メニューから操作を選んでください。]"));
  EXPECT_EQ(status_writes.count(), 0);

  main.facade().set_status_text("History item deleted.");
  EXPECT_EQ(status->property("text").toString(), QStringLiteral("[History item deleted.]"));
  // Replacing an existing handler must retranslate just as the first installation did. The status
  // text is left alone, so the new label can only come from the new handler.
  main.facade().on_localize_text([](const std::string&) { return std::string("履歴を削除しました。"); });
  EXPECT_EQ(status->property("text").toString(), QString::fromUtf8("履歴を削除しました。"));
}

// The generated QML function of every callback passes JavaScript values through to the handler and
// hands its result back to QML.
TEST(MainWindowQml, EveryCallbackFunctionReachesItsHandler) {
  OffscreenMainWindow main;
  // Driven by the reflection table, so a callback added there is covered without touching this
  // test. For each entry: build arguments, install a handler, find the QML-side function, call it,
  // then compare arguments and result.
  for (const auto& info : main_window_callbacks()) {
    SCOPED_TRACE(info.name);
    QVariantList arguments;
    for (std::size_t i = 0; i < info.argument_types.size(); ++i) {
      const std::string& type = info.argument_types[i];
      const int n = static_cast<int>(i);
      // Values vary with the position so that mixed-up arguments show: strings carry their index,
      // ints run -3, -2, -1 and so on, bools alternate starting with false. Floats are n + 0.5,
      // which binary floating point holds exactly, so no rounding disturbs the comparison.
      if (type == "string") arguments.append(QString::fromUtf8("値%1").arg(n));
      else if (type == "bool") arguments.append(n % 2 == 1);
      else if (type == "int") arguments.append(-3 + n);
      else arguments.append(static_cast<float>(n) + 0.5f);
    }
    QVariantList function_arguments = arguments;
    // Such a callback takes one JavaScript object on the QML side, with the argument names as
    // keys. The handler still receives the values one by one, so the plain list is kept for the
    // comparison at the end.
    if (info.record_argument) {
      QVariantMap record;
      for (std::size_t i = 0; i < info.argument_names.size(); ++i) {
        record.insert(QString::fromStdString(info.argument_names[i]), arguments[static_cast<qsizetype>(i)]);
      }
      function_arguments = {record};
    }
    QVariantList received;
    int calls = 0;
    // The handler captures received, calls and info by reference, so it is valid for this pass of
    // the loop; it is called synchronously below, before they go out of scope.
    info.install(main.facade(), [&](const QVariantList& values) {
      ++calls;
      received = values;
      if (info.result_type == "string") return QVariant(QStringLiteral("戻り値"));
      if (info.result_type == "bool") return QVariant(true);
      if (info.result_type == "int") return QVariant(7);
      return QVariant();
    });
    // Installing localize_text re-evaluates the status line, which calls the handler once already.
    calls = 0;
    // A page's callback is reached through the page's model, as the page's QML calls it.
    QObject* target = &main.window();
    QByteArray function = QByteArray::fromStdString(info.name);
    if (!info.page.empty()) {
      target = main.window().property(info.page.c_str()).value<QObject*>();
      ASSERT_NE(target, nullptr) << "no page model " << info.page;
      function = "raise_" + function;
    }
    const QMetaObject* meta = target->metaObject();
    int index = -1;
    // The loop does not stop at a match, so the last method of that name wins. The method table
    // lists inherited methods first, hence a function declared on the object itself is preferred
    // over one from a base class.
    for (int m = 0; m < meta->methodCount(); ++m) {
      if (meta->method(m).name() == function) index = m;
    }
    ASSERT_GE(index, 0) << "no QML function";
    const QMetaMethod method = meta->method(index);
    // Has to be an ASSERT: the argument loop below asks for the parameter type at each position,
    // which needs the counts to agree.
    ASSERT_EQ(method.parameterCount(), function_arguments.size());
    // The window's functions take and return JavaScript values; a page model's raisers have typed ones.
    QVariantList typed = function_arguments;
    // invoke takes at most ten arguments. The entries left default-constructed have no name, and
    // invoke ignores them, so one call form serves callbacks with fewer arguments.
    std::array<QGenericArgument, 10> generic{};
    for (qsizetype a = 0; a < typed.size(); ++a) {
      const QMetaType parameter = method.parameterMetaType(static_cast<int>(a));
      if (parameter.id() != QMetaType::QVariant) {
        // Converts in place because QGenericArgument keeps raw pointers to the type name and the
        // data. The typed list must therefore outlive the invoke call and must not be changed
        // after the pointers are taken.
        ASSERT_TRUE(typed[a].convert(parameter)) << "argument " << a;
      }
      generic[static_cast<std::size_t>(a)] = parameter.id() == QMetaType::QVariant
                                                 ? Q_ARG(QVariant, function_arguments[a])
                                                 : QGenericArgument(typed[a].typeName(), typed[a].constData());
    }
    QVariant result;
    if (method.returnMetaType().id() == QMetaType::Void) {  // a page model's raiser of a callback without result
      ASSERT_TRUE(method.invoke(target, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3],
                                generic[4], generic[5], generic[6], generic[7], generic[8], generic[9]));
    } else {
      // For a typed result, invoke writes straight into the memory it is given, so the variant
      // must already hold a value of exactly that type. With an empty variant, result.data() would
      // offer no place to write to.
      if (method.returnMetaType().id() != QMetaType::QVariant) result = QVariant(method.returnMetaType());
      const QGenericReturnArgument returned =
          method.returnMetaType().id() == QMetaType::QVariant
              ? Q_RETURN_ARG(QVariant, result)
              : QGenericReturnArgument(method.returnMetaType().name(), result.data());
      // The direct connection makes the call run to its end here. A queued call could not return a
      // value, and the count checked next would still be 0.
      ASSERT_TRUE(method.invoke(target, Qt::DirectConnection, returned, generic[0], generic[1], generic[2], generic[3],
                                generic[4], generic[5], generic[6], generic[7], generic[8], generic[9]));
    }
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(received.size(), arguments.size());
    for (qsizetype a = 0; a < arguments.size(); ++a) {
      // Compared as text, since the type may change on the way through JavaScript, where numbers
      // have no separate int and float types. An int -3 that comes back as a double still reads
      // "-3".
      EXPECT_EQ(received[a].toString(), arguments[a].toString()) << "argument " << a;
    }
    const QVariant expected = info.result_type == "string" ? QVariant(QString::fromUtf8("戻り値"))
                              : info.result_type == "bool" ? QVariant(true)
                              : info.result_type == "int"  ? QVariant(7)
                                                           : QVariant();
    // A callback without a result has an invalid expected value, and nothing is compared for it.
    if (expected.isValid()) {
      EXPECT_EQ(result.toString(), expected.toString());
    }
  }
}

// Guards against a model reset on a small change. A reset would rebuild the delegates and could
// throw the list back to the top, so the test watches both the scroll offset and the identity of a
// row's delegate.
TEST(MainWindowQml, ReplacingOneRowKeepsTheScrollPosition) {
  OffscreenMainWindow main;
  std::vector<HistoryRowData> rows(200);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].item_id = "item-" + std::to_string(i);
    rows[i].thumbnail_state = "pending";
    rows[i].index = static_cast<std::int32_t>(i);
  }
  main.facade().history_page().set_history_rows(rows);
  main.facade().set_current_page("history");
  QQuickItem* slot = main.item("slot_8_HistoryPage");
  // Puts a probe page into the slot in place of the real one, with object names for the list and
  // its rows. The page must already be current, as the slot has to be active to load it.
  slot->setProperty("source", main.fixture("HistoryListProbePage.qml"));
  QCoreApplication::processEvents();
  QQuickItem* list = main.item("history_probe_list");
  ASSERT_NE(list, nullptr);
  // The page area of 736 less the padding of 24 gives 712.
  EXPECT_EQ(list->height(), 712);
  list->setProperty("contentY", 1500.0);
  test::settle_windows();
  QObject* row_55 = main.object("history_probe_row_55");
  ASSERT_NE(row_55, nullptr);
  EXPECT_EQ(row_55->property("text").toString(), QStringLiteral("item-55 pending"));

  // The local vector is changed along with the model. That way the full replacement further down
  // differs from the model's content in row 56 alone, which is the situation that step is about.
  rows[55].thumbnail_state = "ready";
  main.facade().history_page().set_history_rows_row(55, rows[55]);
  test::settle_windows();
  EXPECT_EQ(list->property("contentY").toDouble(), 1500.0);
  // Compares pointers: the same object must still stand for row 55. Equal text would not prove
  // this, as a rebuilt delegate would show it too.
  EXPECT_EQ(main.object("history_probe_row_55"), row_55) << "the delegate was rebuilt";
  EXPECT_EQ(row_55->property("text").toString(), QStringLiteral("item-55 ready"));

  // Replacing the whole list with one row changed does the same.
  rows[56].thumbnail_state = "unavailable";
  main.facade().history_page().set_history_rows(rows);
  test::settle_windows();
  EXPECT_EQ(list->property("contentY").toDouble(), 1500.0);
  EXPECT_EQ(main.object("history_probe_row_56")->property("text").toString(),
            QStringLiteral("item-56 unavailable"));
  EXPECT_EQ(main.object("history_probe_row_55"), row_55);
}

TEST(MainWindowQml, RootScopeHasTheFocusFromTheStart) {
  OffscreenMainWindow main;
  main.window().requestActivate();
  // Active focus exists only in an active window, and activation arrives through the event loop,
  // so the test has to wait for it before asking the scope.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&main.window()));
  QQuickItem* scope = main.item("root_focus_scope");
  ASSERT_NE(scope, nullptr);
  EXPECT_TRUE(scope->hasActiveFocus());
}

TEST(MainWindowQml, DragBarRaisesOnLeftPressOnlyWhileNoModalIsOpen) {
  OffscreenMainWindow main;
  int drags = 0;
  main.facade().on_window_drag_started([&] { ++drags; });
  // A point above the page area, which starts at y 24, so the press lands on the drag bar and not
  // on a page.
  const QPoint on_bar(300, 14);
  QTest::mousePress(&main.window(), Qt::LeftButton, {}, on_bar);
  QTest::mouseRelease(&main.window(), Qt::LeftButton, {}, on_bar);
  EXPECT_EQ(drags, 1);
  QTest::mousePress(&main.window(), Qt::RightButton, {}, on_bar);
  QTest::mouseRelease(&main.window(), Qt::RightButton, {}, on_bar);
  EXPECT_EQ(drags, 1);
  // An open modal must block dragging. The count stays at 1 while the licence dialog is open and
  // reaches 2 after it closes, which shows that the block is lifted again.
  main.facade().set_license_dialog_visible(true);
  QTest::mousePress(&main.window(), Qt::LeftButton, {}, on_bar);
  QTest::mouseRelease(&main.window(), Qt::LeftButton, {}, on_bar);
  EXPECT_EQ(drags, 1);
  main.facade().set_license_dialog_visible(false);
  QTest::mousePress(&main.window(), Qt::LeftButton, {}, on_bar);
  QTest::mouseRelease(&main.window(), Qt::LeftButton, {}, on_bar);
  EXPECT_EQ(drags, 2);
}

TEST(MainWindowQml, DragBarAndBackgroundFollowThePalette) {
  OffscreenMainWindow main(SystemColorScheme::light);
  QObject* bar = main.object("window-drag-bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->property("color").value<QColor>(), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(main.window().color(), QColor(0xF0, 0xF0, 0xF0));
  main.loaded.palette->set_palette_color_scheme(1);
  EXPECT_EQ(bar->property("color").value<QColor>(), QColor(0x2B, 0x2B, 0x2B));
  EXPECT_EQ(main.window().color(), QColor(0x20, 0x20, 0x20));
  // With 0 the system decides: the provider is switched to dark and the window follows. The step
  // before set 1, which gave the dark colours although the provider still reported light.
  main.loaded.palette->set_palette_color_scheme(0);
  main.provider.set_scheme(SystemColorScheme::dark);
  EXPECT_EQ(main.window().color(), QColor(0x20, 0x20, 0x20));
  EXPECT_EQ(main.item("drag_bar_grip")->x(), 491);
}

TEST(MainWindowQml, TooltipHiderAndSnippetEditorOpener) {
  OffscreenMainWindow main;
  main.set_root_property("history_tooltip_text", "item-1");
  main.set_root_property("history_tooltip_hide_pending", true);
  // Showing a tooltip again before the 60 ms have passed keeps it.
  main.set_root_property("history_tooltip_hide_pending", false);
  // Waits long enough for a timer that was wrongly left running to clear the text. Checking at
  // once would pass even if the cancelled hide were still due.
  test::settle_windows();  // the hide timer was stopped, or has fired
  EXPECT_EQ(main.root_property("history_tooltip_text").toString(), QStringLiteral("item-1"));
  main.set_root_property("history_tooltip_hide_pending", true);
  EXPECT_EQ(main.root_property("history_tooltip_text").toString(), QStringLiteral("item-1"));
  // The limit is generous for slow machines; qWaitFor returns as soon as the condition holds, so a
  // normal run does not spend that time. The pending flag must be back to false afterwards, so
  // that the next hide can be requested by setting it again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.root_property("history_tooltip_text").toString() == QString(); }, 15000)) << "QString()";
  EXPECT_FALSE(main.root_property("history_tooltip_hide_pending").toBool());

  main.set_root_property("snippet_editor_open_pending", true);
  // Setting the flag must leave the editor closed for now; it opens once the event loop runs,
  // which the wait below allows. The flag resets itself, like the one of the tooltip.
  EXPECT_FALSE(main.facade().snippets_page().get_snippet_editor_visible()) << "opens on the next tick, not at once";
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.facade().snippets_page().get_snippet_editor_visible(); }, 15000))
      << "true";
  EXPECT_FALSE(main.root_property("snippet_editor_open_pending").toBool());

  QObject* notification_timer = main.object("notification_timer");
  ASSERT_NE(notification_timer, nullptr);
  EXPECT_EQ(notification_timer->property("interval").toInt(), 6000);
  EXPECT_FALSE(notification_timer->property("running").toBool());
  main.set_root_property("notification_visible", true);
  // Checks the interval and that showing a notification starts the timer, without waiting out the
  // 6 seconds.
  EXPECT_TRUE(notification_timer->property("running").toBool());
}

// Reads the interface table from the source tree and compares its initial values with a fresh
// window, so that the table and the QML cannot drift apart unnoticed.
TEST(MainWindowQml, UiSidePropertiesStartAtTheirTableValues) {
  OffscreenMainWindow main;
  std::ifstream in(std::string(RARARODAR_SOURCE_DIR) + "/ui/main_window_interface.json");
  const nlohmann::json table = nlohmann::json::parse(in);
  int checked = 0;
  for (const auto& property : table["properties"]) {
    // Properties of the other side, and those without an initial value, are skipped. The bound
    // ones are checked by hand at the end, where their values follow from the window size.
    if (property["side"].get<std::string>() != "ui" || !property.contains("initial")) continue;
    const std::string name = property["name"];
    SCOPED_TRACE(name);
    const QVariant value = main.root_property(name.c_str());
    ASSERT_TRUE(value.isValid()) << "not declared on the root";
    const auto& initial = property["initial"];
    if (initial.is_string()) {
      EXPECT_EQ(value.toString().toStdString(), initial.get<std::string>());
    } else if (initial.is_boolean()) {
      EXPECT_EQ(value.toBool(), initial.get<bool>());
    } else if (initial.is_null()) {
      EXPECT_TRUE(value.isNull()) << value.typeName();
    } else {
      // What is left here is numeric. Both sides are compared as doubles, so an integer in the
      // table also matches a real property in QML.
      EXPECT_DOUBLE_EQ(value.toDouble(), initial.get<double>());
    }
    ++checked;
  }
  // Protects the test from passing on nothing: if the table's layout changed and the filter
  // skipped each entry, the loop would end without a single failure.
  EXPECT_GT(checked, 25);
  // The bound ones, at 1000 x 760.
  EXPECT_EQ(main.root_property("root_width").toDouble(), 1000);
  // The window is 1000 wide, of which the navigation takes 100, so 900 remain; of the height of
  // 760, 24 go to the top strip and 736 remain.
  EXPECT_EQ(main.root_property("page_area_width").toDouble(), 900);
  EXPECT_EQ(main.root_property("page_area_height").toDouble(), 736);
  EXPECT_FALSE(main.root_property("editor_dialog_open").toBool());
}

}  // namespace
}  // namespace rararodar
