#include "macro/broker/approved_wire.h"
#include "macro/broker/macro_broker.h"
#include "support/unprivileged_run.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(BrokerMode, TheProgramStartedInBrokerModeAnswersWithACheckedReceipt) {
  const auto text = test::run_unprivileged([] {
    MacroBrokerHost host;
    const auto result = host.spawn_macro_broker(BrokerLaunchSpec{RARARODAR_PROGRAM},
                                                test::approved_wire(LaunchKind::SafePinned, "/bin/echo", {"hi"}));
    if (!result) return std::string(macro_error_text(result.error()));
    return std::string(reinterpret_cast<const char*>(result->stdout_data.data()), result->stdout_data.size());
  });
  ASSERT_TRUE(text) << "the unprivileged child failed";
  if (*text == "macro_process_unavailable" && !test::sandbox_available()) {
    GTEST_SKIP() << "bubblewrap cannot make user namespaces here";
  }
  EXPECT_EQ(*text, "hi\n");
}

}  // namespace
}  // namespace rararodar
