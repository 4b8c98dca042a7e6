// From the settings page to the macro fetch: a destination added in the editor and saved by the real
// handler lands in the settings file asking for confirmation, and the allow-list read back from that file
// refuses an unlisted host, asks for the listed one, and stops asking once the entry says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/wiring/handler_table.h"
#include "macro/trust/allowed_destinations.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"
#include "support/test_handler_context.h"
#include "ui/settings_page_fixture.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

struct FetchLog {
  std::vector<std::string> asked, fetched;
};

// The gate as a macro's fetch meets it: the destinations as the settings file holds them now.
AllowedDestinationFetch gate_from_file(const fs::path& path, FetchLog& log, bool answer) {
  auto store = open_settings_store(path);
  EXPECT_TRUE(store);
  const auto& root = store->document.root;
  auto policies = root.contains("ApprovedNetworkPolicies") ? root["ApprovedNetworkPolicies"] : nlohmann::json();
  return AllowedDestinationFetch(
      allowed_destinations_from_settings(policies),
      [&log](std::string_view url) -> FetchResult<std::string> {
        log.fetched.emplace_back(url);
        return std::string("ok");
      },
      [&log, answer](std::string_view url) {
        log.asked.emplace_back(url);
        return answer;
      });
}

TEST(MacroSettingsEndToEnd, ADestinationAddedInTheEditorIsEnforcedByTheFetch) {
  test::TempFolder root{"macro-destinations"};
  const fs::path path = root.path() / "settings.json";
  std::ofstream(path) << "{}";
  auto opened = open_settings_store(path);
  ASSERT_TRUE(opened);

  test::Page page;
  HandlerContext context = test::handler_context();
  context.main_window = &page.main.window();
  context.gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context.gate));
  context.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", std::move(*opened));
  install_main_window_handlers(page.main.facade(), context);

  page.click("network-policy-add");
  page.item("network-policy-name")->forceActiveFocus();
  test::type_text(page.main.window(), "Example API");
  page.item("network-policy-url")->forceActiveFocus();
  test::type_text(page.main.window(), "https://api.example.com/v1/*");
  page.click("network-policy-save");
  EXPECT_FALSE(page.main.facade().macro_page().get_network_policy_editor_visible());
  ASSERT_EQ(page.main.facade().macro_page().get_network_policy_rows().size(), 1u);
  EXPECT_EQ(page.item("network-policy-edit-0") != nullptr, true);

  FetchLog log;
  {
    auto gate = gate_from_file(path, log, false);
    EXPECT_EQ(gate.get("https://other.example.com/v1/a").error(), MacroFetchError::UrlRefused);
    EXPECT_EQ(gate.get("https://api.example.com/v1/a").error(), MacroFetchError::UrlRefused);  // asked, said no
  }
  {
    auto gate = gate_from_file(path, log, true);
    EXPECT_EQ(gate.get("https://api.example.com/v1/b").value(), "ok");
  }
  EXPECT_EQ(log.asked, (std::vector<std::string>{"https://api.example.com/v1/a", "https://api.example.com/v1/b"}));
  EXPECT_EQ(log.fetched, std::vector<std::string>{"https://api.example.com/v1/b"});

  // Edited to skip the question: the same request goes through without asking.
  page.click("network-policy-edit-0");
  page.click("network-policy-skip-confirmation");
  page.click("network-policy-save");
  EXPECT_FALSE(page.main.facade().macro_page().get_network_policy_editor_visible());
  log = {};
  auto gate = gate_from_file(path, log, false);
  EXPECT_EQ(gate.get("https://api.example.com/v1/c").value(), "ok");
  EXPECT_TRUE(log.asked.empty());
  EXPECT_EQ(gate.get("https://other.example.com/").error(), MacroFetchError::UrlRefused);
}

// The name header sorts the table through the real handler: by lower-cased name, then id, and reversed on the
// second click; the rows are shown in that order.
TEST(MacroSettingsEndToEnd, TheNameHeaderSortsTheRowsShown) {
  test::Page page;
  HandlerContext context = test::handler_context();
  context.main_window = &page.main.window();
  install_main_window_handlers(page.main.facade(), context);
  MacroPage macro_page = page.main.facade().macro_page();
  std::vector<MacroDefinitionRow> rows(4);
  const std::pair<const char*, const char*> named[] = {{"m1", "beta"}, {"m2", "Alpha"}, {"m0", "alpha"}, {"m3", "Gamma"}};
  for (size_t i = 0; i < rows.size(); ++i) std::tie(rows[i].id, rows[i].name) = named[i];
  macro_page.set_macro_rows(rows);
  test::settle_layout();

  const auto shown_order = [&] {
    std::vector<std::pair<double, std::string>> placed;
    for (const auto& row : macro_page.get_macro_rows()) {
      QQuickItem* name = page.item(("macro-name-" + row.id).c_str());
      EXPECT_NE(name, nullptr) << row.id;
      if (name) placed.emplace_back(name->mapToScene(QPointF(0, 0)).y(), row.id);
    }
    std::ranges::sort(placed);
    std::vector<std::string> ids;
    for (const auto& [y, id] : placed) ids.push_back(id);
    return ids;
  };
  page.click("macro-sort-name");
  test::settle_layout();
  EXPECT_EQ(macro_page.get_macro_sort_state(), 1);
  EXPECT_EQ(shown_order(), (std::vector<std::string>{"m0", "m2", "m1", "m3"}));
  EXPECT_EQ(page.item("macro-sort-name")->property("text").toString(), QString::fromUtf8("名前 ↑"));

  page.click("macro-sort-name");
  test::settle_layout();
  EXPECT_EQ(macro_page.get_macro_sort_state(), 2);
  EXPECT_EQ(shown_order(), (std::vector<std::string>{"m3", "m1", "m2", "m0"}));
}

}  // namespace
}  // namespace rararodar
