/*
 * Takes clipboard copies through their stored JSON record and back, checks that damaged records
 * and image files are refused, and pins down the content hash. The fixture opens a new store in a
 * temporary folder for each test: store() writes a record, with any image as a file in the images
 * folder, and read() makes a copy from a record, which may be one the test wrote by hand. The
 * bitmap and hash tests need no store and call the functions directly.
 */
#include "store/content_hash.h"
#include "store/history_full_store.h"
#include "store/image_asset.h"
#include "store/stored_clipboard_data.h"
#include "store_test_support.h"

#include "clipboard/unknown_format_json.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempFolder;

constexpr uint64_t kHtmlLimit = 8'388'608;

class StoredClipboardDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_history_full_store(folder_.path() / "history.json");
    ASSERT_TRUE(opened) << describe(opened.error());
    store_ = std::move(*opened);
  }

  // Gives a null JSON value when the write fails: ASSERT cannot be used in a function that returns
  // a value, so the failure is recorded and the test goes on. The paths collected in `pending` are
  // dropped.
  json store(const ClipboardData& data) {
    std::vector<fs::path> pending;
    auto record = store_clipboard_data(store_, data, pending);
    EXPECT_TRUE(record);
    return record ? *record : json();
  }

  std::expected<ClipboardData, HistoryFullStoreError> read(const json& record) {
    return read_stored_clipboard_data(record, store_.images_dir);
  }

  TempFolder folder_;
  HistoryFullStore store_;
};

TEST_F(StoredClipboardDataTest, RoundTripsEveryPart) {
  UnknownFormatSummary custom{49'200, "Custom Format", 12, std::vector<std::byte>{std::byte{1}, std::byte{2}}};
  UnknownFormatSummary bare{49'201, std::nullopt, std::nullopt, std::nullopt};
  auto html = *build_cf_html_document("<b>fragment</b>", kHtmlLimit);
  auto data = *assemble_clipboard_data("text", html, test::solid_image(3, 2, 40),
                                       {"/home/user/a.txt", "/home/user/b c.txt"}, {custom, bare});
  auto record = store(data);
  EXPECT_EQ(record["DataType"], 15);
  EXPECT_EQ(record["Formats"], 15);
  // Just the fragment is stored, without the CF_HTML header, so read() has to build the document
  // again for the copies to compare equal.
  EXPECT_EQ(record["HtmlData"], "<b>fragment</b>");
  EXPECT_EQ(record["UnknownFormats"][0], unknown_format_to_json(custom));
  ASSERT_TRUE(record["ImageFilePath"].is_string());
  fs::path image_path = record["ImageFilePath"].get<std::string>();
  EXPECT_EQ(image_path.parent_path(), store_.images_dir);

  auto back = read(record);
  ASSERT_TRUE(back) << describe(back.error());
  EXPECT_EQ(*back, data);
}

TEST_F(StoredClipboardDataTest, EmptyPartsAreWrittenAsNullAndEmptyArrays) {
  auto record = store(test::text_data("only text"));
  EXPECT_EQ(record, (json{{"DataType", 1}, {"FilePathsData", json::array()}, {"Formats", 1}, {"HtmlData", nullptr},
                          {"ImageFilePath", nullptr}, {"TextData", "only text"}, {"UnknownFormats", json::array()}}));
  EXPECT_EQ(*read(record), test::text_data("only text"));
}

// Rows wider than 4 x width are packed when written, so the image reads back.
TEST_F(StoredClipboardDataTest, PaddedRowsArePackedOnWrite) {
  // Three pixels take 12 bytes, so a stride of 20 leaves 8 filler bytes (0xEE) after each row.
  auto padded = test::solid_image(3, 2, 9, 20);
  auto record = store(*assemble_clipboard_data(std::nullopt, std::nullopt, padded, {}, {}));
  auto back = read(record);
  ASSERT_TRUE(back) << describe(back.error());
  const auto& image = *back->image();
  EXPECT_EQ(image.stride(), 12u);
  ASSERT_EQ(image.pixels().size(), 24u);
  for (uint32_t row = 0; row < 2; ++row) {
    // Row 1 starts at byte 12 in the packed image and at byte 20 in the padded one; the filler is
    // not compared.
    EXPECT_EQ(0, std::memcmp(image.pixels().data() + row * 12, padded.pixels().data() + row * 20, 12));
  }
}

TEST_F(StoredClipboardDataTest, HtmlTextForms) {
  auto full = build_cf_html_document("<i>a</i>", kHtmlLimit)->document();
  struct Case {
    const char* name;
    std::string stored;
    std::string fragment;
  };
  const Case cases[] = {
      {"complete document kept", full, "<i>a</i>"},
      {"damaged document keeps what lies between the markers",
       "Version:9\r\n<!--StartFragment--><u>mid</u><!--EndFragment-->tail", "<u>mid</u>"},
      {"damaged document without end marker is kept whole", "Version:x <!--StartFragment-->y",
       "Version:x <!--StartFragment-->y"},
      {"plain fragment", "<p>p</p>", "<p>p</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record has no other key, so this also shows that missing keys are read as absent parts.
    auto data = read(json{{"HtmlData", c.stored}});
    ASSERT_TRUE(data);
    EXPECT_EQ(cf_html_fragment(*data->html()), c.fragment);
  }
  // The fragment would look the same if the document had been wrapped again; comparing the full
  // text shows it was kept byte for byte.
  EXPECT_EQ(read(json{{"HtmlData", full}})->html()->document(), full);
}

TEST_F(StoredClipboardDataTest, ReaderFaults) {
  const fs::path outside = folder_.path() / "outside.bmp";
  // A valid bitmap, so the cases that point at it are refused for where it lies or how it is
  // reached, not for its content.
  test::write_file(outside, *encode_image_asset(test::solid_image(1, 1, 1)));
  fs::create_symlink(outside, store_.images_dir / "LINKED.bmp");
  struct Case {
    const char* name;
    json record;
    HistoryFullStoreErrorKind kind;
  };
  // The kind tells the faults apart: a file missing from the images folder is Io, a path that
  // breaks the rules is Invalid, and unknown formats of the wrong shape are Json while text of the
  // wrong type is Invalid.
  const Case cases[] = {
      {"not an object", json::array(), HistoryFullStoreErrorKind::Invalid},
      {"all null", {{"TextData", nullptr}, {"HtmlData", nullptr}, {"FilePathsData", json::array()}},
       HistoryFullStoreErrorKind::Invalid},
      {"text as number", {{"TextData", 1}}, HistoryFullStoreErrorKind::Invalid},
      {"number among paths", {{"FilePathsData", {"/a", 2}}}, HistoryFullStoreErrorKind::Invalid},
      {"unknown formats of the wrong shape", {{"UnknownFormats", {"x"}}}, HistoryFullStoreErrorKind::Json},
      {"missing image", {{"ImageFilePath", (store_.images_dir / "NONE.bmp").string()}}, HistoryFullStoreErrorKind::Io},
      {"image outside the images folder", {{"ImageFilePath", outside.string()}}, HistoryFullStoreErrorKind::Invalid},
      {"relative image path", {{"ImageFilePath", "Images/x.bmp"}}, HistoryFullStoreErrorKind::Invalid},
      {"link in the images folder", {{"ImageFilePath", (store_.images_dir / "LINKED.bmp").string()}},
       HistoryFullStoreErrorKind::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = read(c.record);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().kind, c.kind);
  }
}

TEST_F(StoredClipboardDataTest, PngAssetsDecode) {
  fs::copy_file(fs::path(RARARODAR_TEST_FIXTURES) / "store/rgba_2x1.png", store_.images_dir / "RGBA.png");
  fs::copy_file(fs::path(RARARODAR_TEST_FIXTURES) / "store/grey_alpha_1x2.png", store_.images_dir / "GREY.png");
  auto rgba = read(json{{"ImageFilePath", (store_.images_dir / "RGBA.png").string()}});
  ASSERT_TRUE(rgba) << describe(rgba.error());
  auto bytes = [](std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(std::byte(v));
    return out;
  };
  // Blue comes first in memory: 30, 20, 10, 40 is red 10, green 20, blue 30, alpha 40.
  EXPECT_EQ(rgba->image()->pixels(), bytes({30, 20, 10, 40, 70, 60, 50, 80}));
  auto grey = read(json{{"ImageFilePath", (store_.images_dir / "GREY.png").string()}});
  ASSERT_TRUE(grey) << describe(grey.error());
  // Two pixels side by side or one above the other give the same 8 bytes; the width shows which it
  // is.
  EXPECT_EQ(grey->image()->width(), 1u);
  // One grey value fills the three colour channels and the alpha stays its own: grey 100 with
  // alpha 200 gives 100, 100, 100, 200.
  EXPECT_EQ(grey->image()->pixels(), bytes({100, 100, 100, 200, 7, 7, 7, 255}));
}

TEST(ImageAsset, BitmapHeaderAndRefusals) {
  auto file = *encode_image_asset(test::solid_image(2, 3, 0));
  // A 14-byte file header and a 40-byte info header, then 2 x 3 pixels of 4 bytes: 54 + 24 = 78,
  // which is also the low byte of the size field at offset 2.
  ASSERT_EQ(file.size(), 54u + 24u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(file[2]), 78);
  int32_t height = 0;
  std::memcpy(&height, file.data() + 22, 4);
  // A negative height in a bitmap means rows stored from the top down; the same pixels marked
  // bottom-up are refused below.
  EXPECT_EQ(height, -3);
  EXPECT_TRUE(decode_image_asset(file));

  auto bottom_up = file;
  int32_t positive = 3;
  std::memcpy(bottom_up.data() + 22, &positive, 4);
  EXPECT_FALSE(decode_image_asset(bottom_up));
  EXPECT_FALSE(decode_image_asset(file.substr(0, 60)));  // pixels do not fill the rows
  EXPECT_FALSE(decode_image_asset("B"));
  EXPECT_FALSE(decode_image_asset("GIF89a"));
}

TEST(ContentHash, ChangesWithEveryHashedPart) {
  auto html_a = *build_cf_html_document("<b>x</b>", kHtmlLimit);
  // The same fragment under another header.
  std::string other_header = html_a.document();
  // Eleven bytes replace eleven, so the byte offsets in the header still point at the same
  // fragment.
  other_header.replace(0, 11, "Version:0.9");
  auto html_b = *parse_cf_html(other_header, kHtmlLimit);
  ASSERT_EQ(cf_html_fragment(html_a), cf_html_fragment(html_b));
  auto with_html_a = *assemble_clipboard_data("t", html_a, std::nullopt, {}, {});
  auto with_html_b = *assemble_clipboard_data("t", html_b, std::nullopt, {}, {});
  EXPECT_NE(compute_content_hash("n", with_html_a, nullptr), compute_content_hash("n", with_html_b, nullptr));

  auto text = test::text_data("same");
  auto hash = compute_content_hash("name", text, nullptr);
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(hash, compute_content_hash("name", test::text_data("same"), nullptr));
  // Even a result equal to the original must change the hash, so an absent result cannot pass for
  // a present one.
  EXPECT_NE(hash, compute_content_hash("name", text, &text));
  EXPECT_NE(hash, compute_content_hash("other", text, nullptr));
  EXPECT_NE(compute_content_hash("n", test::image_data(2, 2, 1), nullptr),
            compute_content_hash("n", test::image_data(2, 2, 2), nullptr));
  // The copied bytes of an unknown format are not hashed; its size estimate is.
  auto unknown = [](std::optional<uint64_t> estimate, uint8_t byte) {
    return *assemble_clipboard_data(std::nullopt, std::nullopt, std::nullopt, {},
                                    {{49'000, "F", estimate, std::vector<std::byte>{std::byte{byte}}}});
  };
  EXPECT_EQ(compute_content_hash("n", unknown(1, 1), nullptr), compute_content_hash("n", unknown(1, 2), nullptr));
  EXPECT_NE(compute_content_hash("n", unknown(1, 1), nullptr), compute_content_hash("n", unknown(2, 1), nullptr));
}

// The hashed form is fixed: a known input gives a known digest.
TEST(ContentHash, KnownDigest) {
  Sha256Hasher reference;
  // Puts the length in 8 bytes, in the machine's byte order, before the bytes themselves, so
  // neighbouring strings cannot run together: "a", "bc" and "ab", "c" feed different input.
  auto lp = [&reference](std::string_view bytes) {
    uint64_t length = bytes.size();
    reference.update(std::string_view(reinterpret_cast<const char*>(&length), 8));
    reference.update(bytes);
  };
  lp("rararodar-history-content-v2");
  lp("n");
  lp("original");
  reference.update(std::string_view("\x01\x01", 2));  // presence bits, text present
  lp("a");
  // The explicit length keeps the zero bytes; without it the view would stop at the first one and
  // be empty.
  reference.update(std::string_view("\x00\x00", 2));  // no HTML, no image
  reference.update(std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));  // no paths, no formats
  lp("result-absent");
  auto digest = reference.finish();
  std::string expected;
  for (auto byte : digest) {
    char hex[3];
    std::snprintf(hex, sizeof(hex), "%02x", static_cast<unsigned>(byte));
    expected += hex;
  }
  EXPECT_EQ(compute_content_hash("n", test::text_data("a"), nullptr), expected);
}

}  // namespace
}  // namespace rararodar
