/*
 * Tests a sealed file that lists which macro definitions have been granted, through adds, revokes,
 * lookups and saves of the whole list. An add or a revoke starts from the list already in the
 * file, so it fails when that can't be read, whereas a plain save replaces whatever is there. The
 * tests use such saves to put down lists that a load must refuse. A lookup keeps Unreadable apart
 * from Absent, so a damaged file is not mistaken for one without grants.
 */
#include "macro/trust/definition_grants.h"

#include "trust_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace rararodar {
namespace {

// Made of a letter digit on purpose: the upper-case test needs a hash whose two spellings differ.
const std::string kHash = "sha256:" + std::string(64, 'e');
const std::string kEpoch(32, '4');

DefinitionGrant grant(std::string macro_id, std::string hash = kHash) {
  return {std::move(macro_id), std::move(hash), kEpoch};
}

// The folder comes first because members are built in order of declaration and the file's path and
// key folder are made from it. Each fixture has its own key, so a file sealed by one can't be
// opened by another.
struct GrantsFixture {
  test::TempFolder folder{"grants"};
  DefinitionGrantsFile file{folder.path() / std::string(kDefinitionGrantsFileName),
                            std::make_shared<KeyFolderSecretProtector>(folder.path() / "key")};
};

TEST(DefinitionGrants, NoFileIsAnEmptyListAndAnAddCreatesIt) {
  GrantsFixture f;
  // A missing file is a successful load of no grants, not an error.
  EXPECT_EQ(load_definition_grants(f.file)->size(), 0u);
  EXPECT_EQ(has_definition_grant(f.file, "m", kHash, kEpoch), GrantLookup::Absent);
  ASSERT_TRUE(add_definition_grant(f.file, grant("m")));
  EXPECT_EQ(*load_definition_grants(f.file), std::vector{grant("m")});
  EXPECT_EQ(has_definition_grant(f.file, "m", kHash, kEpoch), GrantLookup::Granted);
  // The epoch is part of the match: the same macro and hash under another epoch find nothing.
  EXPECT_EQ(has_definition_grant(f.file, "m", kHash, std::string(32, '5')), GrantLookup::Absent);
}

TEST(DefinitionGrants, FilesThatAreNotPlainNonEmptyFilesAreUnreadable) {
  GrantsFixture empty;
  test::write_file(empty.file.path, "");
  GrantsFixture folder;
  std::filesystem::create_directories(folder.file.path);
  GrantsFixture link;
  // Sealed properly before it is moved and linked to, so the target is good and the link itself is
  // what gets refused.
  ASSERT_TRUE(add_definition_grant(link.file, grant("m")));
  std::filesystem::rename(link.file.path, link.folder.path() / "real.json");
  std::filesystem::create_symlink(link.folder.path() / "real.json", link.file.path);
  GrantsFixture too_long;
  test::write_file(too_long.file.path, std::string(kMaxDefinitionGrantsFileBytes + 1, ' '));
  for (GrantsFixture* f : {&empty, &folder, &link, &too_long}) {
    EXPECT_FALSE(load_definition_grants(f->file));
    EXPECT_EQ(has_definition_grant(f->file, "m", kHash, kEpoch), GrantLookup::Unreadable);
    // An add that took such a file for an empty list would replace whatever it held with one
    // grant.
    EXPECT_FALSE(add_definition_grant(f->file, grant("n")));
  }
}

TEST(DefinitionGrants, GrantCountLimit) {
  GrantsFixture f;
  // Plain-text sealing: the real service's size limit would stop far below the count limit.
  f.file.protector = std::make_shared<test::PlainTextProtector>();
  std::vector<DefinitionGrant> grants;
  // Fills the list exactly to the limit with distinct ids, counting from m0.
  for (size_t i = 0; i < kMaxDefinitionGrants; ++i) grants.push_back(grant("m" + std::to_string(i)));
  ASSERT_TRUE(save_definition_grants(f.file, grants));
  EXPECT_EQ(load_definition_grants(f.file)->size(), kMaxDefinitionGrants);
  EXPECT_FALSE(add_definition_grant(f.file, grant("new")));
  // The id m7 is already listed, so this add replaces a grant and the count stays at the limit,
  // where a new id was refused.
  EXPECT_TRUE(add_definition_grant(f.file, grant("m7", "sha256:" + std::string(64, 'f'))));

  // The save accepts one grant over the limit, and the load then refuses the file.
  grants.push_back(grant("one-more"));
  ASSERT_TRUE(save_definition_grants(f.file, grants));
  EXPECT_FALSE(load_definition_grants(f.file));
}

TEST(DefinitionGrants, EnvelopeAndPayloadReading) {
  GrantsFixture f;
  const std::string schema(kDefinitionGrantsSchema);
  // Seals with the fixture's own protector, so these payloads open and a refusal comes from the
  // envelope or the text inside.
  auto sealed = [&](std::string_view payload) { return *f.file.protector->protect(payload); };
  const std::string good = R"({"schema":")" + schema + R"(","grants":[{"macroId":"m","definitionHash":")" + kHash +
                           R"(","consentEpoch":")" + kEpoch + R"("}]})";
  // White space after the envelope and the array form are accepted, but a byte order mark in front
  // is not. Unknown keys are refused both in the envelope and in the payload. The case that
  // empties the macro id shows that a load applies the grant rules too.
  const std::pair<std::string, bool> cases[] = {
      {test::envelope_of(schema, sealed(good)), true},
      {test::envelope_of(schema, sealed(good)) + " \r\n\t", true},
      {R"([")" + schema + R"(",")" + sealed(good) + R"("])", true},
      {"\xEF\xBB\xBF" + test::envelope_of(schema, sealed(good)), false},
      {test::envelope_of(schema + "x", sealed(good)), false},
      {test::envelope_of("rararodar-macro-definition-grants-v2", sealed(good)), false},
      {R"({"schema":")" + schema + R"("})", false},
      {R"({"schema":")" + schema + R"(","protectedPayload":")" + sealed(good) + R"(","more":""})", false},
      {test::envelope_of(schema, sealed(R"({"schema":")" + schema + R"(","grants":[],"x":1})")), false},
      {test::envelope_of(schema, sealed(R"({"schema":")" + schema + R"(","grants":{}})")), false},
      {test::envelope_of(schema, sealed(R"({"schema":"other","grants":[]})")), false},
      {test::envelope_of(schema, sealed(std::string(good).replace(good.find("\"m\""), 3, "\"\""))), false},
      {test::envelope_of(schema, "AAAA"), false},
  };
  for (const auto& [bytes, readable] : cases) {
    test::write_file(f.file.path, bytes);
    EXPECT_EQ(load_definition_grants(f.file).has_value(), readable) << bytes;
  }
}

TEST(DefinitionGrants, GrantRules) {
  // An id may have 1 to 256 bytes and no NUL; the explicit length of 3 keeps the NUL in the
  // string, which would otherwise end at "a". Hex digits may be of either case, unlike in the
  // approval records, but the prefix must be lower case.
  const std::pair<DefinitionGrant, bool> cases[] = {
      {grant("m"), true},
      {grant(std::string(256, 'm')), true},
      {grant(std::string(257, 'm')), false},
      {grant(""), false},
      {grant(std::string("a\0b", 3)), false},
      {grant("m", "sha256:" + std::string(64, 'E')), true},
      {grant("m", "sha256:" + std::string(63, 'e')), false},
      {grant("m", "SHA256:" + std::string(64, 'e')), false},
      {grant("m", "sha256:" + std::string(63, 'e') + "g"), false},
      {{"m", kHash, std::string(31, '4')}, false},
      {{"m", kHash, std::string(32, 'A')}, true},
  };
  for (const auto& [candidate, valid] : cases) {
    EXPECT_EQ(is_valid_definition_grant(candidate), valid) << candidate.macro_id.size() << candidate.definition_hash;
  }
  GrantsFixture f;
  EXPECT_FALSE(add_definition_grant(f.file, grant(std::string(257, 'm'))));
  // The save lets the bad grant through. The load then refuses the whole file, not just that
  // entry, although "m" is valid.
  ASSERT_TRUE(save_definition_grants(f.file, {grant("m"), grant(std::string("a\0b", 3))}));
  EXPECT_FALSE(load_definition_grants(f.file));
}

TEST(DefinitionGrants, UpperCaseHashLoadsButComparesExactly) {
  GrantsFixture f;
  const std::string upper = "sha256:" + std::string(64, 'E');
  ASSERT_TRUE(add_definition_grant(f.file, grant("m", upper)));
  // Upper case is valid in a hash but isn't folded, so the same digits in lower case don't match.
  EXPECT_EQ(has_definition_grant(f.file, "m", kHash, kEpoch), GrantLookup::Absent);
  EXPECT_EQ(has_definition_grant(f.file, "m", upper, kEpoch), GrantLookup::Granted);
}

TEST(DefinitionGrants, AddingAgainReplacesAndMovesToTheEnd) {
  GrantsFixture f;
  ASSERT_TRUE(add_definition_grant(f.file, grant("a")));
  ASSERT_TRUE(add_definition_grant(f.file, grant("b")));
  const std::string newer = "sha256:" + std::string(64, '1');
  ASSERT_TRUE(add_definition_grant(f.file, grant("a", newer)));
  // One grant is kept for each macro id: from a, b, adding a again leaves b, then a with the newer
  // hash.
  EXPECT_EQ(*load_definition_grants(f.file), (std::vector{grant("b"), grant("a", newer)}));
}

TEST(DefinitionGrants, AFileSealedForSomeoneElseIsNeverOverwrittenByAnAdd) {
  GrantsFixture mine;
  GrantsFixture theirs;
  ASSERT_TRUE(add_definition_grant(theirs.file, grant("theirs")));
  // The copy is complete and well formed; only the key it was sealed with is foreign.
  std::filesystem::copy_file(theirs.file.path, mine.file.path);
  std::string before = test::read_file(mine.file.path);
  EXPECT_EQ(has_definition_grant(mine.file, "theirs", kHash, kEpoch), GrantLookup::Unreadable);
  EXPECT_FALSE(add_definition_grant(mine.file, grant("m")));
  EXPECT_EQ(test::read_file(mine.file.path), before);
  // A save of the whole list does overwrite the foreign file, and the folder is usable again
  // afterwards.
  ASSERT_TRUE(save_definition_grants(mine.file, {}));
  EXPECT_EQ(load_definition_grants(mine.file)->size(), 0u);
}

TEST(DefinitionGrants, ChangesAndReadsThroughCopiesOfOneFileNeitherLoseNorTearEachOther) {
  GrantsFixture f;
  // As the approvals and the runs hold it: each its own copy of the one value.
  const DefinitionGrantsFile approvals = f.file;
  const DefinitionGrantsFile runs = f.file;
  constexpr int kRounds = 60;
  std::thread approve_and_revoke([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Each round ends with the revoke, so no "toggled" grant may remain at the end.
      EXPECT_TRUE(add_definition_grant(approvals, grant("toggled")));
      EXPECT_TRUE(remove_definition_grants(approvals, "toggled"));
    }
  });
  std::thread approve_others([&] {
    for (int i = 0; i < kRounds; ++i) {
      const std::string id = "kept-" + std::to_string(i);
      EXPECT_TRUE(add_definition_grant(runs, grant(id)));
      EXPECT_EQ(has_definition_grant(runs, id, kHash, kEpoch), GrantLookup::Granted) << id << " was lost";
    }
  });
  // Reads on the main thread while both others write.
  for (int i = 0; i < kRounds; ++i) EXPECT_TRUE(load_definition_grants(runs)) << "a read met a change half-done";
  approve_and_revoke.join();
  approve_others.join();

  const auto grants = load_definition_grants(f.file);
  ASSERT_TRUE(grants);
  // Every round of the second thread adds its own id, so exactly 60 grants remain if none was
  // lost.
  EXPECT_EQ(grants->size(), static_cast<size_t>(kRounds));
  EXPECT_TRUE(std::ranges::none_of(*grants, [](const DefinitionGrant& g) { return g.macro_id == "toggled"; }));
}

TEST(DefinitionGrants, ARevokeDropsOnlyThatMacroAndNeverOverwritesAnUnreadableFile) {
  GrantsFixture f;
  ASSERT_TRUE(add_definition_grant(f.file, grant("a")));
  ASSERT_TRUE(add_definition_grant(f.file, grant("b")));
  ASSERT_TRUE(remove_definition_grants(f.file, "a"));
  EXPECT_EQ(*load_definition_grants(f.file), std::vector{grant("b")});
  // Not even an envelope, so the revoke has no list to work from and must leave these bytes alone.
  test::write_file(f.file.path, "not sealed");
  EXPECT_FALSE(remove_definition_grants(f.file, "b"));
  EXPECT_EQ(test::read_file(f.file.path), "not sealed");
}

}  // namespace
}  // namespace rararodar
