/*
 * Follows a smart action recommendation from the moment it starts to the rows the user sees.
 * SmartActionState hands out a generation and a stop token, the prepare step turns the clipboard
 * into a prompt with allowed ids or a refusal message, and a worker asks the AI service and posts
 * the outcome. The result is then applied to the list of rows. The worker tests use promises and
 * futures to fix the order of events between threads, and a lifecycle gate to show that shutdown
 * waits for the worker.
 */
#include "ai/smart_action_recommendation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <limits>
#include <thread>

#include "ai/fake_provider_server.h"
#include "ai/provider_ai_service.h"
#include "ai/test_configurations.h"
#include "support/request_only_ai_service.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {
using namespace std::chrono_literals;

// Builds clipboard data that holds text only. The result is dereferenced unchecked, so the value
// must be one that assemble_clipboard_data accepts.
ClipboardData text(std::string value) { return *assemble_clipboard_data(std::move(value), {}, {}, {}, {}); }

TEST(SmartActionState, ANewerStartOrACancelSupersedesTheRunningRecommendation) {
  SmartActionState state;
  auto first = state.begin_recommendation();
  auto second = state.begin_recommendation();
  // A loaded value of true is the request to stop. Starting anew sets it for the older run, and
  // the generation then keeps a late result of that run from being taken as current.
  EXPECT_TRUE(first.token->load()) << "the older request is told to stop";
  EXPECT_FALSE(second.token->load());
  EXPECT_FALSE(state.finish_recommendation(first.generation));
  EXPECT_TRUE(state.finish_recommendation(second.generation));
  EXPECT_FALSE(state.finish_recommendation(second.generation)) << "finished once";

  auto third = state.begin_recommendation();
  state.cancel_current_recommendation();
  EXPECT_TRUE(third.token->load());
  EXPECT_FALSE(state.finish_recommendation(third.generation));
  state.cancel_current_recommendation();  // nothing active: nothing happens
  auto fourth = state.begin_recommendation();
  // The cancel with a recommendation active used up one generation and this start the next, hence
  // + 2. Had the idle cancel above counted as well, the difference would be 3.
  EXPECT_EQ(fourth.generation, third.generation + 2);
}

class ConsentService final : public test::RequestOnlyAiService {
 public:
  AiResult<AiAnswerText> generate_text(std::string_view, std::string_view) override { return AiAnswerText{}; }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view, std::string_view, const Bgra8Image&) override {
    return AiAnswerText{};
  }
  AiResult<std::vector<std::byte>> generate_image(std::string_view, std::string_view) override { return {}; }
  AiResult<bool> consent_status(std::string_view purpose) override {
    // The count lets tests prove that a refusal came before any consent query.
    ++status_queries;
    EXPECT_EQ(purpose, kSmartActionsPurpose);
    return status;
  }
  // Three states matter here: true is granted, false is not granted, and an error means the
  // consent could not be read.
  AiResult<bool> status = true;
  int status_queries = 0;
};

class PrepareRecommendation : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = create_transformation_registry(0);
    // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
    // registry_ unchecked.
    ASSERT_TRUE(created.has_value());
    registry_ = std::move(*created);
  }
  // Returns either the work for the worker or the message that says why there is none. std::get
  // throws on the wrong alternative, so a test that expects a refusal fails if work comes back.
  std::variant<RecommendationWork, std::string_view> prepare(const ClipboardData& clipboard, bool enabled = true,
                                                             bool with_service = true) {
    return prepare_smart_action_recommendation(enabled, clipboard, with_service ? &service_ : nullptr, *registry_);
  }
  std::unique_ptr<TransformationRegistry> registry_;
  ConsentService service_;
};

TEST_F(PrepareRecommendation, RefusalsInTheirOrder) {
  const std::string at_limit(kMaxRecommendationTextCharacters, 'a');
  EXPECT_EQ(std::get<std::string_view>(prepare(text("x"), false)), kSmartActionsDisabled);
  // U+3000, the ideographic space, counts as whitespace too, so nothing is left of this text.
  EXPECT_EQ(std::get<std::string_view>(prepare(text(" \n \u3000"))), kRecommendationNeedsText);
  // The limit applies to the trimmed text: without its outer spaces this one is still one
  // character too long. The last case below has whitespace around exactly the limit and passes.
  EXPECT_EQ(std::get<std::string_view>(prepare(text(" " + at_limit + "a "))), kRecommendationTextTooLarge);
  EXPECT_EQ(std::get<std::string_view>(prepare(text("x"), true, false)), kRecommendationUnavailable);
  EXPECT_EQ(service_.status_queries, 0) << "nothing is asked before the local checks pass";
  service_.status = std::unexpected(NetworkErrorKind::ConsentUnusable);
  // A consent that cannot be read gets its own message and is not treated as a plain "no".
  EXPECT_EQ(std::get<std::string_view>(prepare(text("x"))), kRecommendationConsentUnverified);
  service_.status = false;
  EXPECT_EQ(std::get<std::string_view>(prepare(text("x"))), kRecommendationNeedsConsent);
  service_.status = true;
  auto work = prepare(text(" " + at_limit + "\n"));
  ASSERT_TRUE(std::holds_alternative<RecommendationWork>(work));
  // The prompt ends with the trimmed text, so the line break after it is gone.
  EXPECT_TRUE(std::get<RecommendationWork>(work).prompt.ends_with("Clipboard text:\n" + at_limit));
}

TEST_F(PrepareRecommendation, AllowsOnlyTransformationsAvailableForTheClipboard) {
  auto work = prepare(text("hello"));
  ASSERT_TRUE(std::holds_alternative<RecommendationWork>(work));
  const auto& allowed = std::get<RecommendationWork>(work).allowed_ids;
  // Without this check an empty set would pass the loop below unnoticed.
  EXPECT_TRUE(allowed.contains("text.base64.encode"));
  for (const auto& id : allowed) EXPECT_TRUE(registry_->is_transformation_available(id, text("hello"))) << id;
}

TEST(RecommendationPrompt, ListsTheIdsInByteOrder) {
  // The ids are given out of order and come out sorted, joined by commas without spaces. The
  // clipboard text is last and goes in as it is, with its quotes unescaped.
  EXPECT_EQ(build_recommendation_prompt({"text.url.encode", "text.base64.encode", "text.json.format"}, "{\"a\":1}"),
            "rararodar-smart-actions-v1\n"
            "Return exactly one JSON object with transformation_id, confidence, and reason_code=best-match. "
            "Allowed transformation_id values: text.base64.encode,text.json.format,text.url.encode\n"
            "Clipboard text:\n"
            "{\"a\":1}");
}

TEST(RecommendationRows, TheRecommendedRowMovesUpWithinItsPinnedGroup) {
  const SmartActionRecommendation pick{"c.id", "Best fit.", 0.9};
  // The titles are out of order on purpose, because rows are sorted by title within the pinned and
  // the unpinned group. Without a pick the order would be p1, p2, a, b, c; the pick moves c ahead
  // of a and b but not past the pinned rows.
  std::vector<RecommendationRow> rows = {
      {"a.id", "Alpha", "", false, false}, {"p2.id", "Pinned B", "", true, false}, {"c.id", "Charlie", "", false, false},
      {"b.id", "Bravo", "", false, false}, {"p1.id", "Pinned A", "", true, false},
  };
  auto sorted = apply_recommendation_to_rows(rows, pick);
  std::vector<std::string> order;
  for (const auto& row : sorted) order.push_back(row.transformation_id);
  EXPECT_EQ(order, (std::vector<std::string>{"p1.id", "p2.id", "c.id", "a.id", "b.id"}));
  EXPECT_EQ(sorted[2].suggestion, "Best fit.");
  EXPECT_TRUE(sorted[2].suggested);

  // A pinned pick leads the pinned rows; an unknown pick changes no row.
  order.clear();
  for (const auto& row : apply_recommendation_to_rows(rows, {"p2.id", "r", 1})) order.push_back(row.transformation_id);
  EXPECT_EQ(order, (std::vector<std::string>{"p2.id", "p1.id", "a.id", "b.id", "c.id"}));
  auto unknown = apply_recommendation_to_rows(rows, {"gone.id", "r", 1});
  EXPECT_TRUE(std::ranges::none_of(unknown, &RecommendationRow::suggested));
  EXPECT_EQ(recommendation_line(pick), "Best fit. \u2014 c.id");
}

TEST(SmartActionsConsentMatches, NeedsTheFeatureTheSameTargetAndGrantedConsent) {
  ConsentService service;
  // The binding comes from the service's own target, so this identity matches and the refusals
  // below have other causes.
  const std::string identity = service.consent_target(kSmartActionsPurpose)->binding;
  EXPECT_FALSE(smart_actions_consent_matches(service, identity, false));
  EXPECT_FALSE(smart_actions_consent_matches(service, "another identity", true));
  EXPECT_EQ(service.status_queries, 0) << "a different target answers without asking for the status";
  EXPECT_TRUE(smart_actions_consent_matches(service, identity, true));
  service.status = std::unexpected(NetworkErrorKind::ConsentUnusable);
  // An error from the status query counts as no consent.
  EXPECT_FALSE(smart_actions_consent_matches(service, identity, true));
}

// A real service on a fake Ollama: a user's request started while a recommendation waits on the provider
// cancels the recommendation and runs instead of failing as busy.
TEST(RecommendationWorker, AUserRequestPreemptsARunningRecommendation) {
  test::TempFolder folder("recommendation");
  test::FakeProviderServer server;
  auto lookup = std::make_shared<test::TableHostLookup>();
  lookup->add("127.0.0.1", {{127, 0, 0, 1}});
  // The service gets the resolver by address, so the resolver is declared first and is destroyed
  // after this handle to the service.
  NameResolver resolver(lookup);
  auto ai = build_ai_service({test::provider_configuration(AiProviderKind::Ollama, server.base_url(), "llama3"), {}},
                             folder.path() / "ai-consent.json", AiNetworkAccess{&resolver, nullptr});
  // Both purposes need consent beforehand; otherwise a request could fail on that instead of
  // showing which one gives way.
  ASSERT_TRUE(ai->set_consent(kSmartActionsPurpose, true).has_value());
  ASSERT_TRUE(ai->set_consent("transformation-summarize", true).has_value());
  server.answer(test::http_answer(200, R"({"model":"m","response":"summary","done":true})"));
  // Holding the answer must begin before the worker starts, or the recommendation could finish
  // before the user's request arrives.
  server.hold();

  SmartActionState state;
  auto started = state.begin_recommendation();
  auto gate = LifecycleGate::create();
  // The gate is started before the worker's token is taken with lifecycle_gate_enter, whose result
  // is dereferenced unchecked.
  ASSERT_TRUE(lifecycle_gate_start(*gate));
  std::promise<std::pair<uint64_t, RecommendationOutcome>> posted;
  start_recommendation_worker(ai, {"prompt", {"text.base64.encode"}}, recommendation_deadline_ms(monotonic_now_ms()),
                              started.token, started.generation, std::move(*lifecycle_gate_enter(gate)),
                              [&](uint64_t generation, RecommendationOutcome outcome, LifecycleToken) {
                                // The callback captures locals by reference, so the test has to
                                // wait for this promise before it leaves the scope.
                                posted.set_value({generation, std::move(outcome)});
                              });
  // From here on the recommendation is known to be waiting on the provider, so the user's request
  // really meets a running one.
  ASSERT_TRUE(server.wait_until_holding());

  auto user = std::async(std::launch::async, [&] { return ai->generate_text("transformation-summarize", "x"); });
  // The server is still holding its answer while this waits, so the outcome can only come from the
  // cancellation. Releasing it earlier would let the recommendation succeed by chance.
  auto [generation, outcome] = posted.get_future().get();
  EXPECT_EQ(generation, started.generation);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), NetworkErrorKind::Cancelled);
  server.release();
  EXPECT_EQ(user.get().value().text, "summary");
}

// Answers once it is cancelled; says when the request has arrived.
class CancelledOnlyService final : public test::EmptyAnswerAiService {
 public:
  AiResult<AiAnswerText> generate_text_before_deadline(std::string_view, std::string_view, uint64_t deadline_ms,
                                                      const CancelCheck& cancel) override {
    // Passes on the deadline and signals the arrival in one step. A promise can be set only once,
    // so each object serves a single request.
    deadline.set_value(deadline_ms);
    while (!cancel.cancelled()) std::this_thread::yield();
    return std::unexpected(NetworkErrorKind::Cancelled);
  }
  std::promise<uint64_t> deadline;
};

TEST(RecommendationWorker, HoldsTheGateUntilItsCompletionGivesTheTokenBack) {
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate));
  auto service = std::make_shared<CancelledOnlyService>();
  auto arrived = service->deadline.get_future();
  SmartActionState state;
  auto started = state.begin_recommendation();
  std::promise<LifecycleToken> handed_back;
  // The service ignores the deadline 1234 and only reports it, which shows that the worker passes
  // the value on unchanged.
  start_recommendation_worker(service, {"prompt", {"text.base64.encode"}}, 1234, started.token, started.generation,
                              std::move(*lifecycle_gate_enter(gate)),
                              [&](uint64_t, RecommendationOutcome outcome, LifecycleToken token) {
                                EXPECT_EQ(outcome.error(), NetworkErrorKind::Cancelled);
                                // Moving the token out keeps the gate occupied after the callback
                                // has returned. If it were dropped here, the check between
                                // completion and release could not be made.
                                handed_back.set_value(std::move(token));
                              });
  EXPECT_EQ(arrived.get(), 1234u);
  // Shutdown begins while the request is still waiting, so the worker's token is what holds up the
  // exit.
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*gate));
  EXPECT_FALSE(lifecycle_gate_may_exit(*gate, false)) << "the worker still runs";

  // Cancelling sets the stop token that the service polls; without it the wait on the next line
  // would never end.
  state.cancel_current_recommendation();
  LifecycleToken token = handed_back.get_future().get();
  EXPECT_FALSE(lifecycle_gate_may_exit(*gate, false)) << "its completion has not run yet";
  token.release();
  EXPECT_TRUE(lifecycle_gate_may_exit(*gate, false));
  EXPECT_TRUE(lifecycle_gate_drained_cleanly(*gate));
}

TEST(RecommendationWorker, DeadlineIsFifteenSecondsAheadAndSaturates) {
  constexpr uint64_t kLatest = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(recommendation_deadline_ms(0), 15000u);
  EXPECT_EQ(recommendation_deadline_ms(1'000'000), 1'015'000u);
  // The largest start that still fits: adding 15000 gives exactly the maximum. One millisecond
  // later the sum would wrap round to 0, a deadline long past, so the result stays at the maximum
  // instead.
  EXPECT_EQ(recommendation_deadline_ms(kLatest - 15000), kLatest);
  EXPECT_EQ(recommendation_deadline_ms(kLatest - 14999), kLatest);
}

}  // namespace
}  // namespace rararodar
