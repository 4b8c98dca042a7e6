// The generated facade against the interface table: every property starts at its table value, every
// callback installs, raises (from C++ and through the QML raiser), is replaced and releases its old
// handler, and a re-entrant raise gets the default.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "ui/main_window.h"
#include "ui/quick_action_window.h"
#include "ui/window_interface_reflection.h"

namespace rararodar {
namespace {

// The function-local static is built on the first call and reused by later ones, so tests can run
// alone or in any order and still share one application object. The first caller's thread becomes
// the application's thread.
QCoreApplication& application() {
  // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so all
  // three must be static like the app itself.
  static int argc = 1;
  static char name[] = "ui_window_interface_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Parses the JSON afresh on each call, so no test sees another's copy. An unreadable path leaves
// the stream failed and parse throws, which fails the calling test instead of yielding an empty
// table.
nlohmann::json interface_table() {
  std::ifstream in(std::string(RARARODAR_SOURCE_DIR) + "/ui/main_window_interface.json");
  return nlohmann::json::parse(in);
}

// Makes values depend on the position so that swapped arguments show up: an int at position 2 is
// 42, a float there is 3.5. Bools only alternate, so positions 0 and 2 are both true. A type other
// than string, bool or int is taken as float, and the cast matters because the variant's type must
// match the parameter.
QVariant sample_argument(const std::string& type, int position) {
  if (type == "string") return QString::fromUtf8("引数%1").arg(position);
  if (type == "bool") return position % 2 == 0;
  if (type == "int") return 40 + position;
  return static_cast<float>(1.5 + position);
}

// The answer expected from a raise that finds no handler. A type outside the three, such as a
// callback without a result, gives an invalid QVariant, and call_qml_raiser returns the same for
// void methods.
QVariant default_result(const std::string& type) {
  if (type == "string") return QString();
  if (type == "bool") return false;
  if (type == "int") return 0;
  return {};
}

// The number tells which handler answered: an int callback gives 101 from the first and 102 from
// the second. A bool is true for any number, since false would look like the default, so for bools
// only the call counters tell handlers apart.
QVariant sample_result(const std::string& type, int which) {
  if (type == "string") return QString::fromUtf8("結果%1").arg(which);
  if (type == "bool") return true;
  if (type == "int") return 100 + which;
  return {};
}

// Calls the Q_INVOKABLE raiser that QML uses, with the arguments as variants.
QVariant call_qml_raiser(QObject& object, const std::string& name, QVariantList arguments) {
  const QMetaObject* meta = object.metaObject();
  const QByteArray wanted = QByteArray("raise_") + name.c_str();
  // Starting at methodOffset skips the methods inherited from QObject and looks only at those the
  // class itself declares.
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.name() != wanted) continue;
    EXPECT_EQ(method.parameterCount(), arguments.size()) << name;
    // Ten is the most arguments QMetaMethod::invoke takes in this form. Slots left
    // default-constructed have no type name and count as absent, so one call site serves any
    // number of parameters.
    std::array<QGenericArgument, 10> generic{};
    for (qsizetype a = 0; a < arguments.size(); ++a) {
      // These hold raw pointers into the variants. They stay valid because arguments is this
      // function's own copy and the direct connection finishes the call before it returns. The
      // type name must match the declared parameter type or invoke returns false.
      generic[static_cast<std::size_t>(a)] = QGenericArgument(arguments[a].typeName(), arguments[a].constData());
    }
    // Constructing the variant with the return type gives invoke a default-initialised value of
    // that type to write its result into.
    QVariant result(method.returnMetaType());
    const bool called = method.returnMetaType().id() == QMetaType::Void
        ? method.invoke(&object, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3], generic[4],
                        generic[5], generic[6], generic[7], generic[8], generic[9])
        : method.invoke(&object, Qt::DirectConnection,
                        QGenericReturnArgument(method.returnMetaType().name(), result.data()), generic[0],
                        generic[1], generic[2], generic[3], generic[4], generic[5], generic[6], generic[7],
                        generic[8], generic[9]);
    EXPECT_TRUE(called) << name;
    // A void method reports an invalid variant, so the comparison with default_result and
    // sample_result works without a special case.
    return method.returnMetaType().id() == QMetaType::Void ? QVariant() : result;
  }
  // A raiser that isn't found is a test failure in its own right; the invalid variant returned
  // after it could otherwise pass for a void callback's result.
  ADD_FAILURE() << "no QML raiser for " << name;
  return {};
}

// Reads the counter property that belongs to a callback. An unknown property reads as an invalid
// variant and converts to 0, so the caller's check for an increase of one would then fail.
int change_count(QObject& object, const std::string& callback) {
  return object.property((callback + "_change_count").c_str()).toInt();
}

// Runs the whole install/raise/replace cycle for every callback of one window.
template <class Window, class Properties, class Info>
void exercise_callbacks(const std::vector<Info>& callbacks) {
  for (const Info& info : callbacks) {
    SCOPED_TRACE(info.name);
    // New objects for each callback mean no handler is left over from the previous one. The
    // properties come first so that they outlive the window that points at them.
    Properties properties;
    Window window(&properties);
    QVariantList arguments;
    for (std::size_t i = 0; i < info.argument_types.size(); ++i) {
      arguments.append(sample_argument(info.argument_types[i], static_cast<int>(i)));
    }
    // The QML raiser takes a record as one map of its fields.
    QVariantList qml_arguments = arguments;
    // Only the QML path packs the fields into a map; the C++ raise still takes the flat list. For
    // fields a and b with values x and y, QML sends one argument {a: x, b: y}.
    if (info.record_argument) {
      QVariantMap record;
      for (std::size_t i = 0; i < info.argument_names.size(); ++i) {
        record.insert(QString::fromStdString(info.argument_names[i]), arguments[static_cast<qsizetype>(i)]);
      }
      qml_arguments = {record};
    }

    // A page's callback lives on the page's own model, which the window's properties hold.
    QObject& holder = info.page.empty() ? static_cast<QObject&>(properties)
                                        : *properties.property(info.page.c_str()).template value<QObject*>();
    // Both paths are raised before anything is installed, which checks that an empty slot answers
    // with the default.
    EXPECT_EQ(info.raise(window, arguments), default_result(info.result_type));
    EXPECT_EQ(call_qml_raiser(holder, info.name, qml_arguments), default_result(info.result_type));

    // The token is moved into the handler below, leaving the handler and its copies as the only
    // strong owners. The weak pointer can then tell when the last copy is destroyed.
    auto first_token = std::make_shared<int>(1);
    std::weak_ptr<int> first_alive = first_token;
    QVariantList seen;
    int first_calls = 0;
    // The counter is compared with its value at this point, so the checks don't depend on where it
    // starts.
    const int count_before = change_count(holder, info.name);
    info.install(window, [token = std::move(first_token), &seen, &first_calls, type = info.result_type](
                             const QVariantList& received) {
      ++first_calls;
      seen = received;
      return sample_result(type, 1);
    });
    EXPECT_EQ(change_count(holder, info.name), count_before + 1);

    EXPECT_EQ(info.raise(window, arguments), sample_result(info.result_type, 1));
    EXPECT_EQ(seen, arguments);
    // Without clearing, the second comparison could pass on the arguments kept from the raise
    // before it.
    seen.clear();
    EXPECT_EQ(call_qml_raiser(holder, info.name, qml_arguments), sample_result(info.result_type, 1));
    EXPECT_EQ(seen, arguments);
    // Only some callbacks have an invoke entry; for the others the function object is empty and
    // must not be called.
    if (info.invoke) {
      EXPECT_EQ(info.invoke(window, arguments), sample_result(info.result_type, 1));
    }
    // Taken after the raises above, two or three depending on invoke. An unchanged count after the
    // replacement shows that the old handler no longer runs.
    const int calls_with_first = first_calls;

    int second_calls = 0;
    // Installing over an occupied slot must drop the old handler at once, not at the next raise,
    // since the token is checked before anything is raised again.
    info.install(window, [&second_calls, type = info.result_type](const QVariantList&) {
      ++second_calls;
      return sample_result(type, 2);
    });
    EXPECT_TRUE(first_alive.expired()) << "the replaced handler is released";
    EXPECT_EQ(change_count(holder, info.name), count_before + 2);
    EXPECT_EQ(info.raise(window, arguments), sample_result(info.result_type, 2));
    EXPECT_EQ(first_calls, calls_with_first);
    EXPECT_EQ(second_calls, 1);

    // While its handler runs the slot is empty: raising the same callback from inside gets the default.
    QVariant inner_result = QVariant::fromValue(QStringLiteral("not raised"));
    // The handler raises its own callback, which would recurse without end if the slot still held
    // it. The starting text in inner_result differs from each default, so an inner raise that
    // never happened can't pass as one that returned the default.
    info.install(window, [&](const QVariantList&) {
      inner_result = info.raise(window, arguments);
      return sample_result(info.result_type, 3);
    });
    EXPECT_EQ(info.raise(window, arguments), sample_result(info.result_type, 3));
    EXPECT_EQ(inner_result, default_result(info.result_type));
    // ... and the handler is back in its slot afterwards.
    EXPECT_EQ(info.raise(window, arguments), sample_result(info.result_type, 3));
  }
}

TEST(WindowInterface, TableAndGeneratedCallbacksMatch) {
  application();
  const nlohmann::json table = interface_table();
  std::set<std::string> main_window_names;
  std::set<std::string> quick_action_names;
  std::set<std::string> invoke_names;
  // Names are split by window, but invoke names go into one set that is later compared with the
  // main window's callbacks alone. An invoke entry on the quick action window would therefore fail
  // that comparison.
  for (const auto& callback : table["callbacks"]) {
    (callback["window"].get<std::string>() == "MainWindow" ? main_window_names : quick_action_names).insert(callback["name"]);
    if (callback["invoke"].get<bool>()) invoke_names.insert(callback["name"]);
  }
  // The fixed totals must change together with the table. Because these are sets, a name listed
  // twice within one window counts once and also makes the total fall short.
  EXPECT_EQ(main_window_names.size(), 79u);
  EXPECT_EQ(quick_action_names.size(), 2u);
  EXPECT_EQ(invoke_names.size(), 2u);
  std::set<std::string> generated;
  std::set<std::string> generated_invoke;
  for (const auto& info : main_window_callbacks()) {
    generated.insert(info.name);
    if (info.invoke) generated_invoke.insert(info.name);
  }
  EXPECT_EQ(generated, main_window_names);
  EXPECT_EQ(generated_invoke, invoke_names);
  // A page's callbacks are reached through the window's property that holds the page, invoke_ raisers
  // included.
  std::map<std::string, std::string> page_property;
  // The table names a page by its class while the generated info names it by the window's
  // property, so this map translates between them.
  for (const auto& page : main_window_pages()) page_property[page.page_class] = page.property;
  int page_invokes = 0;
  for (const auto& info : main_window_callbacks()) {
    SCOPED_TRACE(info.name);
    const auto callback =
        std::ranges::find_if(table["callbacks"], [&](const auto& c) { return c["name"] == info.name; });
    // A callback without a page maps to the empty string, which is how the generated info marks
    // the window's own callbacks. A page class with no generated property makes at() throw.
    const std::string page = callback->contains("page") ? page_property.at((*callback)["page"]) : "";
    EXPECT_EQ(info.page, page);
    if (!page.empty() && info.invoke) ++page_invokes;
  }
  // Keeps the shared callback test meaningful: with no page callback offering invoke, that path
  // would go untested without any failure.
  EXPECT_GT(page_invokes, 0) << "no page's invoke_ raiser is exercised";
  std::set<std::string> generated_quick;
  for (const auto& info : quick_action_window_callbacks()) generated_quick.insert(info.name);
  EXPECT_EQ(generated_quick, quick_action_names);
}

// Start-up refuses to run while a callback the logic handles has no handler; the table's unhandled ones
// never count.
TEST(WindowInterface, UnboundCallbacksAreThoseHandledAndWithoutHandler) {
  application();
  MainWindowProperties properties;
  MainWindow window(&properties);
  std::vector<std::string> handled;
  std::map<std::string, std::vector<std::string>> handled_by_page;  // listed after the window's own, page by page
  std::set<std::string> unhandled;
  const nlohmann::json table = interface_table();
  for (const auto& callback : table["callbacks"]) {
    if (callback["window"].get<std::string>() != "MainWindow") continue;
    // An entry without the handled key counts as handled, so only exceptions need marking in the
    // table.
    if (callback.value("handled", true)) {
      (callback.contains("page") ? handled_by_page[callback["page"]] : handled).push_back(callback["name"]);
    } else {
      unhandled.insert(callback["name"]);
    }
  }
  EXPECT_EQ(unhandled, (std::set<std::string>{"apply_ai_settings_requested", "grant_ai_consent_requested",
                                              "preview_smart_snippet_requested", "restore_ai_settings_requested",
                                              "show_message_requested", "ui_flag_changed"}));
  const auto names = [](const std::vector<std::string_view>& views) {
    return std::vector<std::string>(views.begin(), views.end());
  };
  // The order must come from main_window_pages. Walking handled_by_page directly would give the
  // pages sorted by class name, and the comparison below is sensitive to order.
  for (const auto& page : main_window_pages()) {
    const std::vector<std::string>& on_page = handled_by_page[page.page_class];
    handled.insert(handled.end(), on_page.begin(), on_page.end());
  }
  EXPECT_EQ(names(window.unbound_callbacks()), handled);
  // Handlers go into the unhandled callbacks too, which is harmless here because those are not
  // listed whether bound or not.
  for (const auto& info : main_window_callbacks()) info.install(window, [](const QVariantList&) { return QVariant(); });
  EXPECT_TRUE(window.unbound_callbacks().empty());
  // Installing a null handler empties the slot again, so exactly this one callback returns to the
  // list, under its plain name without the page.
  window.history_page().on_copy_history_item_requested(nullptr);
  EXPECT_EQ(names(window.unbound_callbacks()), std::vector<std::string>{"copy_history_item_requested"});
  EXPECT_TRUE(MainWindow().unbound_callbacks().empty());  // no window: nothing to wire
}

TEST(WindowInterface, EveryMainWindowCallbackInstallsRaisesAndReplaces) {
  application();
  exercise_callbacks<MainWindow, MainWindowProperties>(main_window_callbacks());
}

TEST(WindowInterface, QuickActionWindowCallbacksInstallRaiseAndReplace) {
  application();
  exercise_callbacks<QuickActionWindow, QuickActionWindowProperties>(quick_action_window_callbacks());
}

// The page model that holds a page's entries, by the page's class name.
QObject* page_model(MainWindowProperties& properties, const std::string& page_class) {
  // Goes from class name to property name to the live object through Qt's property system. A class
  // that isn't listed gives null, so callers assert on the result before using it.
  for (const auto& page : main_window_pages()) {
    if (page.page_class == page_class) return properties.property(page.property.c_str()).value<QObject*>();
  }
  return nullptr;
}

TEST(WindowInterface, EveryLogicPropertyStartsAtItsTableValue) {
  application();
  MainWindowProperties properties;
  const QMetaObject* meta = properties.metaObject();
  int checked = 0;
  std::map<std::string, int> page_properties;  // by the page's class
  const nlohmann::json table = interface_table();
  std::map<std::string, int> page_callbacks;
  for (const auto& callback : table["callbacks"]) {
    if (callback.contains("page")) ++page_callbacks[callback["page"].get<std::string>()];
  }
  for (const auto& property : table["properties"]) {
    // Properties of any other side are left out here, so the total checked below counts logic
    // properties only.
    if (property["side"].get<std::string>() != "logic") continue;
    const std::string name = property["name"];
    const std::string type = property["type"];
    SCOPED_TRACE(name);
    // A page's property lives on the page's own model and nowhere else.
    QObject* holder = &properties;
    if (property.contains("page")) {
      // indexOfProperty gives a negative number when the name is unknown, so this proves the
      // window has no second copy of a page's property that could drift from the page's own.
      EXPECT_LT(meta->indexOfProperty(name.c_str()), 0) << "also on the window";
      holder = page_model(properties, property["page"]);
      ASSERT_NE(holder, nullptr) << "no page model";
      ++page_properties[property["page"].get<std::string>()];
    }
    const int index = holder->metaObject()->indexOfProperty(name.c_str());
    ASSERT_GE(index, 0) << "no Q_PROPERTY";
    const QVariant value = holder->metaObject()->property(index).read(holder);
    // A property without a kind is a stored one. Bound strings and bools are expected to start
    // empty or false, whatever the table might list as their initial value.
    const bool bound = property.value("kind", std::string("stored")) == "bound";
    // Models must exist from the start and merely have no rows, so that a view can attach before
    // any data arrives.
    if (type.starts_with("model of ")) {
      auto* model = value.value<QAbstractItemModel*>();
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(model->rowCount(), 0);
    } else if (type == "string") {
      EXPECT_EQ(value.toString().toStdString(), bound ? "" : property["initial"].get<std::string>());
    } else if (type == "bool") {
      EXPECT_EQ(value.toBool(), bound ? false : property["initial"].get<bool>());
    } else if (type == "int") {
      EXPECT_EQ(value.toInt(), property["initial"].get<int>());
    } else if (type == "float") {
      EXPECT_FLOAT_EQ(value.toFloat(), property["initial"].get<float>());
    } else if (type == "image") {
      EXPECT_TRUE(value.value<QImage>().isNull());
    } else if (type == "color") {
      // HexArgb includes the alpha digits, so the table must spell colours as #AARRGGBB.
      // Upper-casing both sides makes the case of the hex digits irrelevant.
      EXPECT_EQ(value.value<QColor>().name(QColor::HexArgb).toUpper().toStdString(),
                QString::fromStdString(property["initial"].get<std::string>()).toUpper().toStdString());
    } else {
      // A new type in the table fails here until a branch is added for it, so it can't slip
      // through unchecked.
      ADD_FAILURE() << "unchecked type " << type;
    }
    ++checked;
  }
  // The per-page counts below add up to 250, which leaves 33 properties on the window itself.
  // Adding a property means updating this total and, for a page, its entry in the map.
  EXPECT_EQ(checked, 283);
  EXPECT_EQ(page_properties, (std::map<std::string, int>{{"AiConsentDialog", 8},
                                                          {"AiSettingsPage", 44},
                                                          {"CommandPalette", 5},
                                                          {"CustomAiPage", 15},
                                                          {"HistoryPage", 8},
                                                          {"HomePage", 34},
                                                          {"MacroApprovalDialog", 7},
                                                          {"MacroEditorPage", 21},
                                                          {"MacroPage", 12},
                                                          {"SettingsPage", 55},
                                                          {"SnippetsPage", 38},
                                                          {"UpdatePage", 3}}));
  EXPECT_EQ(page_callbacks, (std::map<std::string, int>{{"AiConsentDialog", 2},
                                                         {"AiSettingsPage", 8},
                                                         {"CommandPalette", 1},
                                                         {"CustomAiPage", 3},
                                                         {"HistoryPage", 10},
                                                         {"HomePage", 6},
                                                         {"MacroApprovalDialog", 1},
                                                         {"MacroEditorPage", 5},
                                                         {"MacroPage", 8},
                                                         {"SettingsPage", 5},
                                                         {"SnippetsPage", 9},
                                                         {"UpdatePage", 3}}));
  // Nothing beyond the table: the properties plus one change counter per callback, and on the window one
  // property per page.
  ASSERT_EQ(page_properties.size(), main_window_pages().size());
  // Starts as if all properties and the 79 change counters sat on the window; the loop then moves
  // each page's share away.
  int window_members = checked + 79;
  for (const auto& [page_class, count] : page_properties) {
    SCOPED_TRACE(page_class);
    const int callbacks = page_callbacks[page_class];
    // A page removes its properties and counters from the window and adds the one property that
    // holds it. HistoryPage has 8 and 10, so it changes the sum by 1 - 8 - 10 = -17. Over all
    // pages, 362 becomes 63: 33 properties, 18 counters and 12 page holders.
    window_members += 1 - count - callbacks;
    QObject* page = page_model(properties, page_class);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parent(), &properties) << "the window's properties own their pages";
    // Subtracting propertyOffset leaves out inherited properties such as objectName. For
    // HistoryPage the result must be 8 + 10 = 18.
    EXPECT_EQ(page->metaObject()->propertyCount() - page->metaObject()->propertyOffset(), count + callbacks);
  }
  EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), window_members);
}

// Works on any object through its meta-object, so the window's properties and the page models
// share it. The asserts return from this helper only: a fatal failure skips the object's remaining
// properties, while the caller goes on to the next object.
void expect_setters_notify_only_on_change(QObject& properties) {
  const QMetaObject* meta = properties.metaObject();
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    QMetaProperty property = meta->property(i);
    // Read-only properties have no setter to exercise.
    if (!property.isWritable()) continue;
    SCOPED_TRACE(property.name());
    QSignalSpy spy(&properties, property.notifySignal());
    const QVariant current = property.read(&properties);
    // Writing back the value just read must succeed yet stay silent. A setter that notified here
    // could make QML bindings re-evaluate for nothing, or loop where two values update each other.
    ASSERT_TRUE(property.write(&properties, current));
    EXPECT_EQ(spy.count(), 0) << "writing the same value notifies";
    QVariant changed;
    // Strings, bools and numbers are derived from the current value, so they are sure to differ
    // from it. The image and colour are fixed values and rely on the property not already holding
    // them.
    switch (current.metaType().id()) {
      case QMetaType::QString: changed = current.toString() + QStringLiteral("x"); break;
      case QMetaType::Bool: changed = !current.toBool(); break;
      case QMetaType::Int: changed = current.toInt() + 1; break;
      case QMetaType::Float: changed = current.toFloat() + 1.0f; break;
      case QMetaType::QImage: {
        QImage image(2, 2, QImage::Format_ARGB32);
        // A QImage created from a size has uninitialised pixels, so it is filled before being
        // compared.
        image.fill(Qt::red);
        changed = image;
        break;
      }
      case QMetaType::QColor: changed = QColor(1, 2, 3); break;
      default: FAIL() << "unexpected type " << current.typeName();
    }
    ASSERT_TRUE(property.write(&properties, changed));
    // Exactly one signal counts since the spy was created, covering both writes; the read that
    // follows shows the value was stored as well as announced.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(property.read(&properties), changed);
  }
}

TEST(WindowInterface, SettersNotifyOnlyOnChange) {
  application();
  MainWindowProperties properties;
  expect_setters_notify_only_on_change(properties);
  for (const auto& page : main_window_pages()) {
    SCOPED_TRACE(page.property);
    expect_setters_notify_only_on_change(*properties.property(page.property.c_str()).value<QObject*>());
  }
}

TEST(WindowInterface, FacadeConvertsUtf8AndModelRows) {
  application();
  MainWindowProperties properties;
  MainWindow window(&properties);
  // The starting text comes back through the facade as UTF-8, so non-ASCII text is checked in the
  // reading direction before any write.
  EXPECT_EQ(window.get_status_text(), "メニューから操作を選んでください。");
  window.set_status_text("履歴を削除しました。");
  EXPECT_EQ(properties.status_text(), QString::fromUtf8("履歴を削除しました。"));
  window.set_window_available_height(560.0f);
  EXPECT_FLOAT_EQ(window.get_window_available_height(), 560.0f);

  window.snippets_page().set_snippet_groups({"All", "仕事"});
  EXPECT_EQ(window.snippets_page().get_snippet_groups(), (std::vector<std::string>{"All", "仕事"}));
  // Row 1 is the second group. Reading it through the Qt model shows what a view would get,
  // independently of the facade's own getter.
  const QModelIndex second = properties.snippets_page()->snippet_groups_model()->index(1, 0);
  EXPECT_EQ(second.data(Qt::DisplayRole).toString(), QString::fromUtf8("仕事"));

  // A page's row model works as the window's do, on the page's own object.
  HistoryPage page = window.history_page();
  HistoryRowData row;
  row.item_id = "id-1";
  row.thumbnail_state = "pending";
  // The same row is set and then replaced at index 0 with only its state changed. The later row
  // count of 1 shows that the second call overwrote the row and did not append one.
  page.set_history_rows({row});
  row.thumbnail_state = "ready";
  page.set_history_rows_row(0, row);
  EXPECT_EQ(page.get_history_rows().at(0).thumbnail_state, "ready");
  QAbstractItemModel* rows = properties.history_page()->history_rows_model();
  ASSERT_EQ(rows->rowCount(), 1);
  // Finds the role number from its name, the way QML refers to roles, so the check doesn't depend
  // on how roles are numbered.
  EXPECT_EQ(rows->data(rows->index(0, 0), rows->roleNames().key("item_id")).toString(), QStringLiteral("id-1"));
}

TEST(WindowInterface, SaveSettingsRecordCarriesTheFormInOrder) {
  application();
  MainWindowProperties properties;
  MainWindow window(&properties);
  SaveSettingsRequest received;
  window.settings_page().on_save_settings_requested([&](const SaveSettingsRequest& request) { received = request; });
  QVariantMap record;
  record.insert(QStringLiteral("theme"), QStringLiteral("Dark"));
  record.insert(QStringLiteral("compact_mode"), true);
  record.insert(QStringLiteral("font_family"), QStringLiteral("Noto Sans CJK JP"));
  // Only three fields are in the map. Those left out, such as advanced_mode, must arrive with
  // their default values.
  properties.settings_page()->raise_save_settings_requested(record);
  EXPECT_EQ(received.theme, "Dark");
  EXPECT_TRUE(received.compact_mode);
  EXPECT_FALSE(received.advanced_mode);
  EXPECT_EQ(received.font_family, "Noto Sans CJK JP");
  SaveSettingsRequest direct;
  direct.max_history = "500";
  window.settings_page().invoke_save_settings_requested(direct);
  // Comparing the whole record also shows that nothing from the first request, such as the Dark
  // theme, survives into the second.
  EXPECT_EQ(received, direct);
}

TEST(WindowInterface, EverythingIsANoOpOnceTheWindowIsGone) {
  application();
  // Held by a unique_ptr so the test can destroy the properties midway while the facade objects
  // live on.
  auto properties = std::make_unique<MainWindowProperties>();
  MainWindow window(properties.get());
  window.on_localize_text([](const std::string& text) { return text; });
  window.on_shortcut_key_pressed([](const std::string&, bool, bool, bool) { return true; });
  HistoryPage page = window.history_page();
  page.on_history_row_under_cursor([](float, float) { return 5; });
  // Shows the handlers answering first, so the defaults seen after the reset can only come from
  // the window's disappearance.
  EXPECT_EQ(window.raise_localize_text("x"), "x");
  EXPECT_EQ(page.raise_history_row_under_cursor(1, 2), 5);
  properties.reset();
  EXPECT_FALSE(window.alive());
  EXPECT_FALSE(page.alive()) << "the page goes with the window";
  // A page facade obtained after the reset must be as dead as the one taken before it.
  EXPECT_FALSE(window.history_page().alive());
  EXPECT_EQ(window.raise_localize_text("x"), "");
  EXPECT_FALSE(window.raise_shortcut_key_pressed("a", false, false, false));
  EXPECT_EQ(page.raise_history_row_under_cursor(1, 2), 0);
  EXPECT_EQ(window.get_current_page(), "");
  // A setter with nothing behind it must return quietly; the test passes this line simply by not
  // crashing.
  window.set_current_page("history");
  EXPECT_TRUE(page.get_history_rows().empty());
}

TEST(WindowInterface, HandlerThatDestroysTheWindowDoesNotTouchIt) {
  application();
  auto* properties = new MainWindowProperties();
  MainWindow window(properties);
  // The properties are deleted while their own callback is still running. A raise normally puts
  // the handler back in its slot afterwards, and here that slot no longer exists, so the raiser
  // must notice before writing to it.
  window.on_hide_window_requested([properties] { delete properties; });
  window.raise_hide_window_requested();
  EXPECT_FALSE(window.alive());
}

TEST(WindowInterfaceDeathTest, PropertiesRefuseOtherThreads) {
  application();
  // In this style the child process runs the test again from its beginning up to the death
  // statement, which avoids forking a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MainWindowProperties properties;
  // The thread is started inside the statement, so only the child process has it. If the setter
  // returned normally, the join would let the statement finish and the test would fail. The text
  // must also appear on the child's error output, so dying for another reason doesn't pass.
  EXPECT_DEATH(
      {
        std::thread other([&] { properties.set_status_text(QStringLiteral("x")); });
        other.join();
      },
      "outside the UI thread");
}

}  // namespace
}  // namespace rararodar
