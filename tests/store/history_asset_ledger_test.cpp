/*
 * Checks that image files, the ledgers that track them and the history documents that refer to
 * them stay in step. A ledger records an image's file name, temporary name, hash and state;
 * reconciliation compares the ledgers with the references in the document and its copies, then
 * commits, undoes or leaves each publication. The tests lay out files by hand, move a whole data
 * folder or kill a child process at a chosen write step. They then reconcile, directly or by
 * opening the store, and compare the names left on disk.
 */
#include "store/history_asset_ledger.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store/image_asset.h"
#include "store/stored_clipboard_data.h"
#include "store_test_support.h"

#include "common/digest.h"
#include "common/json.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::read_file;
using test::test_id;
using test::write_file;

constexpr std::string_view kTime = "2024-05-01T12:00:00";

// A sorted set makes comparisons independent of the directory's order. The folder must exist,
// since the iterator throws otherwise.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(AssetLedgerFile, AcceptedAndRefusedForms) {
  const std::string hash(64, 'a');
  AssetLedger ledger{"history-asset-ledger-v1", "A.bmp", ".A.bmp.A.tmp", hash, AssetLedgerState::AssetPublished};
  auto written = serialize_asset_ledger(ledger);
  EXPECT_EQ(written.find("{\n  \"schema\": "), 0u);  // keys in the declared order
  EXPECT_LT(written.find("\"hash\""), written.find("\"state\": \"AssetPublished\""));
  EXPECT_NE(written.back(), '\n');

  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
  };
  // Objects may have their keys in any order and carry unknown ones, but a repeated or absent key
  // is refused. The array form has no keys, so its five values must all be there in the declared
  // order.
  const Case cases[] = {
      {"as written", written, true},
      {"other order, unknown key",
       R"({"state":"AssetPublished","extra":1,"hash":")" + hash + R"(","temp":".A.bmp.A.tmp","asset":"A.bmp","schema":"history-asset-ledger-v1"})", true},
      {"array form", R"(["history-asset-ledger-v1","A.bmp",".A.bmp.A.tmp",")" + hash + R"(","AssetPublished"])", true},
      {"short array", R"(["history-asset-ledger-v1","A.bmp"])", false},
      {"missing key", R"({"schema":"s","asset":"a","temp":"t","hash":"h"})", false},
      {"repeated key", R"({"schema":"s","schema":"s","asset":"a","temp":"t","hash":"h","state":"Prepared"})", false},
      {"unknown state", R"({"schema":"s","asset":"a","temp":"t","hash":"h","state":"Done"})", false},
      {"wrong type", R"({"schema":"s","asset":1,"temp":"t","hash":"h","state":"Prepared"})", false},
      {"trailing text", written + " x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_asset_ledger(c.bytes);
    EXPECT_EQ(read.has_value(), c.accepted);
    if (!read) {
      // Whatever is wrong with the form, the error kind is Json; contents that parse but break a
      // rule are reported as Invalid by the reconciliation instead.
      EXPECT_EQ(read.error().kind, HistoryFullStoreErrorKind::Json);
    }
    if (read && c.accepted) {
      EXPECT_EQ(read->asset, "A.bmp");
      EXPECT_EQ(read->state, AssetLedgerState::AssetPublished);
    }
  }
}

TEST(AssetLedgerFile, ReferencesToTheImagesFolder) {
  const fs::path images = "/data/Images";
  EXPECT_EQ(asset_name_in_images_folder("/data/Images/A.bmp", images), "A.bmp");
  // Letter case in the folder part is ignored, so a path written with other capitals still counts
  // as a reference and protects its image.
  EXPECT_EQ(asset_name_in_images_folder("/DATA/images/A.bmp", images), "A.bmp");
  EXPECT_EQ(asset_name_in_images_folder("\\\\?\\/data\\Images\\A.bmp", images), std::nullopt);  // not absolute here
  EXPECT_EQ(asset_name_in_images_folder("/data/Other/A.bmp", images), std::nullopt);
  EXPECT_EQ(asset_name_in_images_folder("Images/A.bmp", images), std::nullopt);
  // Two dots anywhere in the name are refused, even where they do not form a step up.
  EXPECT_EQ(asset_name_in_images_folder("/data/Images/a..b", images), std::nullopt);
  EXPECT_FALSE(is_plain_file_name(""));
  // A backslash is an ordinary character in a POSIX file name, but it is treated as a separator
  // here.
  EXPECT_FALSE(is_plain_file_name("a\\b"));
  EXPECT_TRUE(is_plain_file_name(".A.bmp.A.tmp"));

  std::set<std::string> found;
  // The search goes into nested objects and arrays and takes string values alone, so the 3 is
  // skipped.
  collect_image_file_paths(json::parse(R"([{"ImageFilePath":"/a","x":{"ImageFilePath":"/b"}},{"ImageFilePath":3}])"), found);
  EXPECT_EQ(found, (std::set<std::string>{"/a", "/b"}));
}

class ReconcileTest : public ::testing::Test {
 protected:
  // Opens a store on a folder without a history. The tests then write documents, ledgers and
  // images straight to its paths, and the reconciliation has to find them on disk.
  void SetUp() override {
    auto opened = open_history_full_store(folder_.path() / "history.json");
    ASSERT_TRUE(opened);
    store_ = std::move(*opened);
  }

  // An asset with its ledger as publication left them.
  std::string place_asset(const std::string& guid, AssetLedgerState state, bool with_asset, bool with_temp) {
    // The hash in the ledger is that of the encoded file, not of the pixels, so a change to any
    // byte of the file shows up against it.
    auto bytes = *encode_image_asset(test::solid_image(1, 1, 3));
    AssetLedger ledger{"history-asset-ledger-v1", guid + ".bmp", "." + guid + ".bmp." + guid + ".tmp",
                       sha256_hex(bytes), state};
    write_file(store_.ledger_dir / (guid + ".json"), serialize_asset_ledger(ledger));
    if (with_asset) write_file(store_.images_dir / ledger.asset, bytes);
    if (with_temp) write_file(store_.images_dir / ledger.temp, bytes);
    // The path is returned even if the asset was not written, so a test can refer to a missing
    // image.
    return (store_.images_dir / ledger.asset).string();
  }

  // Replaces the whole document, so after the call it refers to this one path and no other.
  void reference(const std::string& path) {
    json item = test::stored_item(test_id(1));
    item["OriginalClipboardData"]["ImageFilePath"] = path;
    write_file(store_.path, write_json_pretty(json{item}));
  }

  test::TempFolder folder_;
  HistoryFullStore store_;
};

TEST_F(ReconcileTest, UnreferencedPublicationsAreUndoneAndReferencedOnesCommitted) {
  const std::string lower = "abcdef01-2345-4789-abcd-ef0123456789";
  const std::string upper = "ABCDEF01-2345-4789-ABCD-EF0123456780";
  // This publication stopped before its file was moved into place and no row names it, so its
  // temporary file and ledger must both go. The next one is referenced: its asset stays, its
  // leftover temporary file goes and its state moves on to DocumentCommitted.
  place_asset(lower, AssetLedgerState::Prepared, false, true);
  auto kept = place_asset(upper, AssetLedgerState::AssetPublished, true, true);
  // A reference whose folder differs in letter case still counts.
  std::string folder = fs::path(kept).parent_path().string();
  // toupper is defined for values of unsigned char, hence the cast before the call.
  for (auto& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  reference(folder + "/" + fs::path(kept).filename().string());
  // Neither name has the form of a ledger's: one has its extension in capitals, the other lacks
  // the first character of the id. Both would fail to parse, so the run succeeds only if it passes
  // over them.
  write_file(store_.ledger_dir / (upper + ".JSON"), "not a ledger");
  write_file(store_.ledger_dir / (upper.substr(1) + ".json"), "not a ledger");
  // An image without a ledger was not published by the store, so it is kept though no row names
  // it.
  write_file(store_.images_dir / "BYHAND.bmp", "mine");

  ASSERT_TRUE(reconcile_history_assets(store_));
  EXPECT_EQ(names_in(store_.images_dir), (std::set<std::string>{upper + ".bmp", "BYHAND.bmp"}));
  EXPECT_EQ(names_in(store_.ledger_dir),
            (std::set<std::string>{upper + ".json", upper + ".JSON", upper.substr(1) + ".json"}));
  EXPECT_EQ(read_asset_ledger(read_file(store_.ledger_dir / (upper + ".json")))->state,
            AssetLedgerState::DocumentCommitted);
}

TEST_F(ReconcileTest, BrokenLedgersAndAssetsStopTheRun) {
  struct Case {
    const char* name;
    std::function<void(AssetLedger&, std::string&)> damage;
  };
  // Each damaged ledger still parses, which is why the error is Invalid and not Json. The names in
  // it are joined to the images folder, so one that could lead elsewhere has to stop the run
  // before a file is touched.
  const Case cases[] = {
      {"dot-dot in asset", [](AssetLedger& l, std::string&) { l.asset = "../x.bmp"; }},
      {"backslash in temp", [](AssetLedger& l, std::string&) { l.temp = "a\\b"; }},
      {"other schema", [](AssetLedger& l, std::string&) { l.schema = "history-asset-ledger-v2"; }},
  };
  const std::string guid = "00000000-1111-4222-8333-444444444444";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the ledger and image afresh, which clears away the damage of the case before.
    auto path = place_asset(guid, AssetLedgerState::DocumentCommitted, true, false);
    auto ledger = *read_asset_ledger(read_file(store_.ledger_dir / (guid + ".json")));
    auto bytes = read_file(path);
    c.damage(ledger, bytes);
    write_file(store_.ledger_dir / (guid + ".json"), serialize_asset_ledger(ledger));
    write_file(path, bytes);
    auto result = reconcile_history_assets(store_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HistoryFullStoreErrorKind::Invalid);
    EXPECT_TRUE(fs::exists(path));
  }
}

// A damaged or missing image costs its own item's image only: the run goes on, deletes nothing it cannot
// vouch for, and names what it found.
TEST_F(ReconcileTest, DamagedOrMissingAssetsAreNamedAndLeftAlone) {
  // The ids of the three bad images ascend in the order in which the findings are expected below.
  const std::string damaged = "00000000-1111-4222-8333-444444444444";
  const std::string missing = "00000000-1111-4222-8333-555555555555";
  const std::string stray = "00000000-1111-4222-8333-666666666666";
  const std::string healthy = "00000000-1111-4222-8333-777777777777";
  auto damaged_path = place_asset(damaged, AssetLedgerState::DocumentCommitted, true, false);
  auto missing_path = place_asset(missing, AssetLedgerState::DocumentCommitted, false, false);
  auto stray_path = place_asset(stray, AssetLedgerState::DocumentCommitted, true, false);
  auto healthy_path = place_asset(healthy, AssetLedgerState::AssetPublished, true, false);
  for (const auto& path : {damaged_path, stray_path}) {
    auto bytes = read_file(path);
    // Flipping one bit keeps the file's size, so the damage shows in the hash and not in the
    // length.
    bytes.back() ^= 1;
    write_file(path, bytes);
  }
  json items = json::array();
  // The stray image is left out here, which makes it the damaged one that no item uses.
  for (const auto& path : {damaged_path, missing_path, healthy_path}) {
    json item = test::stored_item(test_id(static_cast<int>(items.size()) + 1));
    item["OriginalClipboardData"]["ImageFilePath"] = path;
    items.push_back(item);
  }
  write_file(store_.path, write_json_pretty(items));

  auto findings = reconcile_history_assets(store_);
  ASSERT_TRUE(findings) << describe(findings.error());
  // The healthy image gives no finding. Its ledger still moves from AssetPublished to
  // DocumentCommitted, which shows that the run went on past the bad ones.
  ASSERT_EQ(findings->size(), 3u);
  EXPECT_EQ((*findings)[0], "Images/" + damaged + ".bmp is damaged: its item is kept without its image");
  EXPECT_EQ((*findings)[1], "Images/" + missing + ".bmp is missing: its item is kept without its image");
  EXPECT_EQ((*findings)[2], "Images/" + stray + ".bmp is damaged and no item uses it: left in place");
  EXPECT_TRUE(fs::exists(damaged_path));
  EXPECT_TRUE(fs::exists(stray_path));
  EXPECT_EQ(names_in(store_.ledger_dir).size(), 4u);
  EXPECT_EQ(read_asset_ledger(read_file(store_.ledger_dir / (healthy + ".json")))->state,
            AssetLedgerState::DocumentCommitted);
}

// A copy of the document that exists but cannot be read might still refer to assets: the run goes on and deletes
// nothing until every copy reads again.
TEST_F(ReconcileTest, UnreadableCopiesDeleteNothing) {
  // No document names this asset, so a run that can read the copies would delete it. It survives
  // the loop just because one copy at a time is unreadable.
  auto path = place_asset("00000000-1111-4222-8333-555555555555", AssetLedgerState::DocumentCommitted, true, false);
  const fs::path copies[] = {store_.path, store_.backup_path(), store_.undo_path()};
  for (const auto& copy : copies) {
    SCOPED_TRACE(copy.filename().string());
    // The text breaks off after a key, so parsing fails although the file itself can be read.
    write_file(copy, "[{\"ImageFilePath\": ");
    EXPECT_TRUE(reconcile_history_assets(store_));
    fs::remove(copy);
    // A folder in the file's place exists but cannot be read as a file, the other way for a copy
    // to be unreadable.
    fs::create_directory(copy);
    EXPECT_TRUE(reconcile_history_assets(store_));
    fs::remove(copy);
    EXPECT_TRUE(fs::exists(path));
  }
  // With the three copies gone nothing is in doubt: an absent copy holds no references, so the
  // asset is deleted.
  ASSERT_TRUE(reconcile_history_assets(store_));
  EXPECT_FALSE(fs::exists(path));
}

// A row may name its image at another folder's Images path (the data folder moved or restored): that names this
// folder's file of the name and nothing else, never a file outside it, never through a link.
TEST_F(ReconcileTest, ImagesNamedAtAnotherFoldersPathAreThisFolders) {
  test::TempFolder other;
  fs::create_directories(other.path() / "Images");
  write_file(other.path() / "Images" / "ELSEWHERE.bmp", *encode_image_asset(test::solid_image(1, 1, 7)));
  const std::string guid = "00000000-1111-4222-8333-888888888888";
  // This folder is not created. Only the path's form matters: the file name directly below a
  // folder named Images is looked up in this store's own images folder.
  const std::string old_images = (other.path() / "Rararodar" / "Images").string();
  struct Case {
    const char* name;
    std::string reference;
    // `loads` is about reading one record, `kept` about the reconciliation. Both have to map the
    // path in the same way, or an image that still loads could be deleted.
    bool loads;
    bool kept;  // by the reconciliation, the asset of `guid` being named by no other row
  };
  const Case cases[] = {
      {"another folder's Images, the file here", old_images + "/" + guid + ".bmp", true, true},
      {"another folder's Images, the file only there", (other.path() / "Images" / "ELSEWHERE.bmp").string(), false,
       false},
      {"a folder that is no Images folder", (other.path() / "Pictures" / (guid + ".bmp")).string(), false, false},
      {"a way up out of it", old_images + "/../Images/" + guid + ".bmp", false, false},
      {"not absolute", "Images/" + guid + ".bmp", false, false},
      {"a link here to a file elsewhere", old_images + "/LINK.bmp", false, false},
  };
  fs::create_symlink(other.path() / "Images" / "ELSEWHERE.bmp", store_.images_dir / "LINK.bmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The asset is placed again for each case, as the run before may have deleted it.
    const std::string path = place_asset(guid, AssetLedgerState::DocumentCommitted, true, false);
    reference(c.reference);
    json record = test::stored_item(test_id(1))["OriginalClipboardData"];
    record["ImageFilePath"] = c.reference;
    auto data = read_stored_clipboard_data(record, store_.images_dir);
    EXPECT_EQ(data.has_value(), c.loads);
    if (data) {
      // The value 3 is the local asset's; the file in the other folder was made with 7, so a read
      // from there would not match.
      EXPECT_EQ(*data->image(), test::solid_image(1, 1, 3));
    }
    ASSERT_TRUE(reconcile_history_assets(store_));
    EXPECT_EQ(fs::exists(path), c.kept);
    // The outside file must be there after each case, also when a row names it directly or through
    // the link.
    EXPECT_TRUE(fs::is_regular_file(other.path() / "Images" / "ELSEWHERE.bmp"));
  }
}

// The data folder moved (renamed) or copied to another path, the old one removed, while the program is stopped;
// its rows name their images at the old path. Each image a row names stays, loads, and copies back, also with the
// ledger a kill during an image save left and with rows that only the .bak and .undo name.
TEST(MovedDataFolder, KeepsAndLoadsEveryImageItsRowsName) {
  // The states the old folder can be in when it is moved. A kill before the document is written
  // loses row 4 and one after it keeps the row, which is why the expected rows differ.
  enum class Left { Nothing, KilledBeforeTheDocument, KilledAfterTheDocument, RowInTheCopiesOnly };
  struct Case {
    const char* name;
    Left left;
    std::vector<int> rows;  // newest first
  };
  const Case cases[] = {
      {"image rows", Left::Nothing, {3, 2, 1}},
      {"a kill during an image save, before its document", Left::KilledBeforeTheDocument, {3, 2, 1}},
      {"a kill during an image save, after its document", Left::KilledAfterTheDocument, {4, 3, 2, 1}},
      {"a deleted image row in .bak and .undo", Left::RowInTheCopiesOnly, {3, 1}},
  };
  for (const bool copied : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (copied ? ", copied" : ", renamed"));
      test::TempFolder root;
      const fs::path old_folder = root.path() / "old" / "Rararodar";
      const fs::path new_folder = root.path() / "new" / "Rararodar";
      fs::create_directories(old_folder);
      fs::create_directories(new_folder.parent_path());
      {
        // The block closes the store before its folder is moved.
        auto store = open_history_full_store(old_folder / "history.json");
        ASSERT_TRUE(store);
        for (int number : {1, 2, 3}) {
          // The row's number is also the image's value, so check_images can tell that each row
          // gets its own image back.
          ASSERT_TRUE(append_item(*store, test_id(number), kTime, test::image_data(2, 2, static_cast<uint8_t>(number)),
                                  nullptr, "クリップボード取得", 10));
        }
        if (c.left == Left::RowInTheCopiesOnly) {
          ASSERT_TRUE(delete_item(*store, test_id(2)));
        }
        if (c.left == Left::KilledBeforeTheDocument || c.left == Left::KilledAfterTheDocument) {
          // The folder as a kill at that step leaves it.
          const HistoryWriteStep step = c.left == Left::KilledBeforeTheDocument ? HistoryWriteStep::AssetPublished
                                                                                 : HistoryWriteStep::DocumentWritten;
          const fs::path killed = root.path() / "killed";
          // The observer copies the folder in the middle of the append instead of killing the
          // process. The append then runs to its end in the old folder, and the copy takes that
          // folder's place further down.
          store->step_observer = [&](HistoryWriteStep reached) {
            if (reached == step) fs::copy(old_folder, killed, fs::copy_options::recursive);
          };
          ASSERT_TRUE(append_item(*store, test_id(4), kTime, test::image_data(2, 2, 4), nullptr, "クリップボード取得", 10));
        }
      }
      if (const fs::path killed = root.path() / "killed"; fs::exists(killed)) {
        fs::remove_all(old_folder);
        // Moving the snapshot back to the old path keeps the row's image paths and the folder they
        // were written in consistent until the move under test.
        fs::rename(killed, old_folder);
      }
      if (copied) {
        fs::copy(old_folder, new_folder, fs::copy_options::recursive);
        fs::remove_all(old_folder);
      } else {
        fs::rename(old_folder, new_folder);
      }

      auto store = open_history_full_store(new_folder / "history.json");
      ASSERT_TRUE(store) << describe(store.error());
      // An ASSERT inside the lambda leaves the lambda and not the test, so later checks still run
      // after a failure here.
      const auto check_images = [&](const std::vector<int>& rows) {
        std::vector<std::string> held;
        std::set<std::string> named;
        for (const auto& item : store->items) {
          const std::string id(item.id().value_or(""));
          held.push_back(id);
          ASSERT_NE(item.original()->image_file_path(), nullptr);
          // The last 12 characters of a test id hold its number in decimal, so the expected image
          // follows from the id.
          const int number = std::stoi(id.substr(id.size() - 12));
          // Mapped where it is read: the row keeps the path it was written with (row 9 was copied here).
          EXPECT_TRUE(item.original()->image_file_path()->starts_with((number == 9 ? new_folder : old_folder).string()));
          named.insert(fs::path(*item.original()->image_file_path()).filename().string());
          auto data = read_item_clipboard_data(*store, id, "OriginalClipboardData");
          EXPECT_TRUE(data) << "row " << number << ": " << (data ? "" : describe(data.error()));
          if (data) {
            EXPECT_EQ(**data, test::image_data(2, 2, static_cast<uint8_t>(number)));
          }
          // This reader goes by the document's path and not by the open store, so it has to map
          // the old image path on its own.
          auto thumbnail_source = read_history_item_image(store->path, id);
          EXPECT_TRUE(thumbnail_source && thumbnail_source->has_value()) << "row " << number << " has no thumbnail";
        }
        std::vector<std::string> expected;
        for (int number : rows) expected.push_back(test_id(number));
        EXPECT_EQ(held, expected);
        // Rows that can still be brought back by an undo name images too. After deleting row 2 its
        // image must stay, or the undo below would restore a row without one.
        if (store->undo_items) {
          for (const auto& item : *store->undo_items) {
            named.insert(fs::path(*item.original()->image_file_path()).filename().string());
          }
        }
        // Every image a row names is kept, and only an unfinished save's is gone.
        EXPECT_EQ(names_in(store->images_dir), named);
      };
      check_images(c.rows);
      // An unfinished save must leave no ledger halfway: each one still there has to be committed.
      for (const auto& name : names_in(store->ledger_dir)) {
        EXPECT_EQ(read_asset_ledger(read_file(store->ledger_dir / name))->state, AssetLedgerState::DocumentCommitted);
      }
      if (c.left == Left::RowInTheCopiesOnly) {
        // Row 2 returns to its old place between 3 and 1, and its image must load as before.
        ASSERT_TRUE(undo_removal(*store));
        check_images({3, 2, 1});
      }
      // A later write reconciles again, and so does the next start.
      ASSERT_TRUE(append_item(*store, test_id(9), kTime, test::image_data(2, 2, 9), nullptr, "クリップボード取得", 10));
      std::vector<int> after = c.left == Left::RowInTheCopiesOnly ? std::vector<int>{3, 2, 1} : c.rows;
      after.insert(after.begin(), 9);
      check_images(after);
      store = open_history_full_store(new_folder / "history.json");
      ASSERT_TRUE(store) << describe(store.error());
      check_images(after);
    }
  }
}

// A child appends an item with two images and is killed at one publication step; opening the store again
// must leave every asset referenced and ledgered, and every referenced image in place.
TEST(AssetLedgerCrash, EveryStepReconcilesToAConsistentStore) {
  struct Case {
    HistoryWriteStep step;
    const char* name;
    bool item_saved;
  };
  // The document is the turning point: a kill at any step up to the safety copy loses the item,
  // and from DocumentWritten on the item is kept and its images must be committed at the next
  // opening.
  const Case cases[] = {
      {HistoryWriteStep::LedgerPrepared, "ledger prepared", false},
      {HistoryWriteStep::TempFileWritten, "temporary file written", false},
      {HistoryWriteStep::AssetMoved, "asset moved", false},
      {HistoryWriteStep::AssetPublished, "asset published", false},
      {HistoryWriteStep::BackupWritten, "safety copy written", false},
      {HistoryWriteStep::DocumentWritten, "document written", true},
      {HistoryWriteStep::LedgerCommitted, "first ledger committed", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const fs::path history = folder.path() / "history.json";
    auto store = open_history_full_store(history);
    ASSERT_TRUE(store);
    // This finished item shows that recovery leaves an older, committed image alone.
    ASSERT_TRUE(append_item(*store, test_id(1), kTime, test::image_data(2, 2, 1), nullptr, "クリップボード取得", 10));

    // The child gets its own copy of the open store and works on the same files, so the kill ends
    // the child while the test goes on to examine the disk.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      store->step_observer = [step = c.step](HistoryWriteStep reached) {
        // SIGKILL cannot be caught, so no destructor or clean-up code runs and the files stay
        // exactly as the step left them.
        if (reached == step) ::kill(::getpid(), SIGKILL);
      };
      auto result_image = test::image_data(3, 1, 2);
      (void)append_item(*store, test_id(2), kTime, test::image_data(2, 1, 9), &result_image, "Invert", 10);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not reach the step";

    // The parent's first store still holds the state from before the fork, so a new one is opened
    // from disk, which also runs the recovery.
    auto reopened = open_history_full_store(history);
    ASSERT_TRUE(reopened) << describe(reopened.error());
    EXPECT_EQ(find_item_by_id(reopened->items, test_id(2)) != nullptr, c.item_saved);

    std::set<std::string> references;
    // References are collected from the safety copy and the undo copy as well, since an image
    // named only there has to be kept too.
    for (const auto& copy : {history, reopened->backup_path(), reopened->undo_path()}) {
      if (fs::exists(copy)) collect_image_file_paths(json::parse(read_file(copy)), references);
    }
    std::set<std::string> referenced_names;
    for (const auto& path : references) {
      EXPECT_TRUE(fs::exists(path)) << "missing image " << path;
      referenced_names.insert(fs::path(path).filename().string());
    }
    std::set<std::string> ledgered;
    for (const auto& name : names_in(reopened->ledger_dir)) {
      auto ledger = read_asset_ledger(read_file(reopened->ledger_dir / name));
      ASSERT_TRUE(ledger);
      EXPECT_EQ(ledger->state, AssetLedgerState::DocumentCommitted);
      ledgered.insert(ledger->asset);
    }
    // Images on disk, images named by a document and images with a ledger must be the same set: a
    // surplus file would be a leak, a missing one a lost image.
    EXPECT_EQ(names_in(reopened->images_dir), referenced_names);
    EXPECT_EQ(ledgered, referenced_names);
    // The first item has one image. The second adds an original and a result, so a saved item
    // makes 1 + 2 = 3.
    EXPECT_EQ(referenced_names.size(), c.item_saved ? 3u : 1u);

    // The store keeps working after the recovery.
    ASSERT_TRUE(append_item(*reopened, test_id(3), kTime, test::text_data("after"), nullptr, "クリップボード取得", 10));
    // Read after one more append, so the result image has also outlived a normal write that
    // follows the recovery.
    if (c.item_saved) {
      EXPECT_EQ(**read_item_clipboard_data(*reopened, test_id(2), "ResultClipboardData"), test::image_data(3, 1, 2));
    }
  }
}

}  // namespace
}  // namespace rararodar
