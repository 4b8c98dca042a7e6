// What a start beside a copy it cannot reach says, in both languages: where no login session tells the two apart,
// it said that the endpoint file could not be read or removed.
#include <gtest/gtest.h>

#include "app/startup/start_refusal.h"

namespace rararodar {
namespace {

TEST(StartRefusal, ACopyRunningElsewhereIsNamedByItsProcessAndItsSessionWhenKnown) {
  struct Case {
    const char* name;
    RunningCopy copy;
    const char* english;
    const char* japanese;
  } cases[] = {
      {"another login session", {4242, 17u},
       "another copy of the program is running in another session of this user (login session 17, process 4242) "
       "with the same data folder; only one copy may run: end that copy first",
       "Rararodar はこのユーザーの別のセッション（ログインセッション 17、プロセス 4242）で、同じデータフォルダーを使って"
       "実行中です。同時に実行できるのは 1 つだけです。そちらを終了してから、もう一度起動してください。"},
      {"no session tells them apart", {4242, std::nullopt},
       "another copy of the program is running with the same data folder (process 4242) where this start cannot "
       "reach it: in another session of this user, or with another runtime folder; only one copy may run: end that "
       "copy first",
       "Rararodar はこのユーザーの別のセッションか、別のランタイムフォルダー（プロセス 4242）で、同じデータフォルダーを"
       "使って実行中です。同時に実行できるのは 1 つだけです。そちらを終了してから、もう一度起動してください。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StartRefusalText text = running_copy_refusal_text(c.copy);
    EXPECT_EQ(text.english, c.english);
    EXPECT_EQ(text.japanese, c.japanese);
  }
}

}  // namespace
}  // namespace rararodar
