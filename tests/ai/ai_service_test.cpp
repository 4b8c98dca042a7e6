/*
 * Runs AI requests end to end against a fake HTTP server on the loopback address: consent check,
 * name lookup, exchange, a second lookup, then decoding. The table lookup counts resolutions and
 * the server counts connections, so a test can tell how far a refused request got. Consent lives
 * in files in a temporary folder, and services built by one fixture share them, which is how a
 * change of settings is played: a second service is built with another model. The last test uses a
 * cloud host and ends at the lookup.
 */
#include "ai/provider_ai_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "ai/consent_target_slot.h"
#include "ai/fake_provider_server.h"
#include "ai/provider_answers.h"
#include "ai/test_configurations.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kPurpose = "transformation-summarize";

// The text goes into the JSON unescaped, so it must already be valid inside a JSON string.
std::string ollama_answer(std::string_view text) {
  return test::http_answer(200, R"({"model":"m","response":")" + std::string(text) + R"(","done":true})");
}

// The second member, the image configuration, is left empty; the image purpose test depends on
// that.
AiConfiguration ollama_configuration(const std::string& base_url, std::string model = "llama3") {
  return {test::provider_configuration(AiProviderKind::Ollama, base_url, std::move(model)), std::nullopt};
}

class OllamaServiceTest : public ::testing::Test {
 protected:
  OllamaServiceTest() {
    lookup_->add("127.0.0.1", {{127, 0, 0, 1}});
    server_.answer(ollama_answer("the fake's answer"));
  }

  // Each call builds a separate service over the same consent files, server and lookup counter.
  // The service is given the address of resolver_, so it must not be used once the fixture is
  // gone.
  std::shared_ptr<AiService> service(std::string model = "llama3") {
    return build_ai_service(ollama_configuration(server_.base_url(), std::move(model)), general_,
                            AiNetworkAccess{&resolver_, nullptr});
  }

  test::TempFolder folder_{"ai-service"};
  fs::path general_ = folder_.path() / "ai-consent.json";
  test::FakeProviderServer server_;
  std::shared_ptr<test::TableHostLookup> lookup_ = std::make_shared<test::TableHostLookup>();
  // Has to be declared after lookup_, because its initializer reads that pointer.
  NameResolver resolver_{lookup_};
};

TEST_F(OllamaServiceTest, WithoutConsentNothingLeavesTheMachine) {
  auto ai = service();
  EXPECT_EQ(ai->consent_status(kPurpose).value(), false);
  auto answer = ai->generate_text(kPurpose, "summarize this");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), NetworkErrorKind::ConsentNotGranted);
  // Consent is checked ahead of the name lookup, so a refused request does not even resolve the
  // host.
  EXPECT_EQ(lookup_->lookups(), 0);
  EXPECT_EQ(server_.connections(), 0);
  // The failure gave the in-flight place back.
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  EXPECT_EQ(ai->generate_text(kPurpose, "summarize this").value().text, "the fake's answer");
}

TEST_F(OllamaServiceTest, ConsentedRequestReachesTheProviderAndReturnsItsAnswer) {
  auto ai = service();
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  EXPECT_TRUE(ai->consent_status(kPurpose).value());
  EXPECT_EQ(ai->generate_text(kPurpose, "summarize this").value().text, "the fake's answer");
  ASSERT_EQ(server_.requests().size(), 1u);
  const std::string request = server_.requests()[0];
  EXPECT_TRUE(request.starts_with("POST /api/generate HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server_.port()) + "\r\n"), std::string::npos);
  EXPECT_NE(request.find(R"("prompt":"summarize this")"), std::string::npos);
  // The name was resolved before and after the exchange.
  EXPECT_EQ(lookup_->lookups(), 2);
  // Consent is per purpose.
  auto other = ai->generate_text("macro-authoring", "x");
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), NetworkErrorKind::ConsentNotGranted);
}

// Consent is bound to the connection it was given for, model included. The second service reads
// the same files, but the record names llama3 and not mistral, so it reads as false and not as an
// error.
TEST_F(OllamaServiceTest, ConsentGivenForAnotherModelReadsAsNotGranted) {
  auto before = service("llama3");
  auto target = before->consent_target(kPurpose);
  ASSERT_TRUE(target.has_value());
  ASSERT_TRUE(before->grant_consent_if_unchanged(kPurpose, *target, true).has_value());

  auto after = service("mistral");
  EXPECT_FALSE(after->consent_status(kPurpose).value());
  auto answer = after->generate_text(kPurpose, "x");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), NetworkErrorKind::ConsentNotGranted);
  // The target still describes llama3. If the new service took it, a yes given for one model would
  // count for another.
  auto stale = after->grant_consent_if_unchanged(kPurpose, *target, true);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), NetworkErrorKind::ConsentUnusable);
  EXPECT_FALSE(after->consent_status(kPurpose).value());
  EXPECT_EQ(server_.connections(), 0);
}

TEST_F(OllamaServiceTest, AConsentQuestionRecordsOnlyWhatItShowed) {
  auto ai = service();
  ConsentTargetSlot slot;
  EXPECT_EQ(slot.grant_pending_consent(*ai, kPurpose).error(), NetworkErrorKind::ConsentUnusable) << "nothing shown";

  ASSERT_TRUE(slot.capture_pending_consent(*ai, kPurpose).has_value());
  // A confirm for a purpose other than the one shown fails and also uses up what was captured, so
  // the right purpose fails on the next line as well.
  EXPECT_EQ(slot.grant_pending_consent(*ai, "macro-authoring").error(), NetworkErrorKind::ConsentUnusable);
  EXPECT_EQ(slot.grant_pending_consent(*ai, kPurpose).error(), NetworkErrorKind::ConsentUnusable)
      << "a refused confirm empties the slot";

  // The refused confirms left nothing to grant, so the question has to be captured again first.
  ASSERT_TRUE(slot.capture_pending_consent(*ai, kPurpose).has_value());
  ASSERT_TRUE(slot.grant_pending_consent(*ai, kPurpose).has_value());
  EXPECT_TRUE(ai->consent_status(kPurpose).value());

  // Shown for one model, confirmed after the settings moved to another: nothing is recorded.
  ASSERT_TRUE(slot.capture_pending_consent(*ai, "macro-authoring").has_value());
  auto changed = service("mistral");
  // The slot holds a target for llama3 while this service runs mistral. The grant is refused, and
  // neither service reads the purpose as granted afterwards.
  EXPECT_EQ(slot.grant_pending_consent(*changed, "macro-authoring").error(), NetworkErrorKind::ConsentUnusable);
  EXPECT_FALSE(changed->consent_status("macro-authoring").value());
  EXPECT_FALSE(ai->consent_status("macro-authoring").value());
}

TEST_F(OllamaServiceTest, GeneralRecordServesUntilThePurposeHasItsOwn) {
  auto ai = service();
  // The binding is made from the same text configuration the service uses; with any other one the
  // record would read as consent for a different connection.
  auto binding = consent_binding(ollama_configuration(server_.base_url()).text, kPurpose);
  // The stream is a temporary, closed at the end of the statement, so the record is on disk before
  // its status is read.
  std::ofstream(general_) << encode_consent_document({*binding, true, 7});
  EXPECT_TRUE(ai->consent_status(kPurpose).value());
  // The refusal goes into the purpose's own file, which from then on wins over the general record
  // that still says granted.
  ASSERT_TRUE(ai->set_consent(kPurpose, false).has_value());
  EXPECT_FALSE(ai->consent_status(kPurpose).value());
  auto own = FileConsentStore(text_consent_path(general_, kPurpose)).load();
  ASSERT_TRUE(own.has_value() && own->has_value());
  // The purpose's own record starts its count at 1 and does not carry on from the general record's
  // 7.
  EXPECT_EQ((*own)->revision, 1u);
  EXPECT_FALSE((*own)->granted);
}

TEST_F(OllamaServiceTest, OneRequestAtATimeAndCancelFreesThePlace) {
  auto ai = service();
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  // Nothing is running yet, so there is nothing to cancel.
  EXPECT_FALSE(ai->cancel_request());
  server_.hold();
  auto first = std::async(std::launch::async, [&] { return ai->generate_text(kPurpose, "first"); });
  // Once the server is holding, the first request surely occupies the only place, and the second
  // call cannot win a race for it.
  ASSERT_TRUE(server_.wait_until_holding());

  auto second = ai->generate_text(kPurpose, "second");
  ASSERT_FALSE(second.has_value());
  // The second call is turned away at once and not queued, and the server has still seen only one
  // request.
  EXPECT_EQ(second.error(), NetworkErrorKind::IoFailure);
  EXPECT_EQ(server_.requests().size(), 1u);

  EXPECT_TRUE(ai->cancel_request());
  // The server is still holding its answer, so only the cancel can end the first call; the time
  // limit keeps a failure from hanging the test.
  ASSERT_EQ(first.wait_for(2s), std::future_status::ready);
  auto cancelled = first.get();
  ASSERT_FALSE(cancelled.has_value());
  EXPECT_EQ(cancelled.error(), NetworkErrorKind::Cancelled);

  server_.release();
  EXPECT_EQ(ai->generate_text(kPurpose, "third").value().text, "the fake's answer");
}

TEST_F(OllamaServiceTest, TransportRefusals) {
  // One lookup means the exchange was given up before the closing check of the name. Two means a
  // full response came in and the name was checked again, after which the 404 status was reported.
  struct Case {
    std::string response;
    NetworkErrorKind kind;
    int lookups;  // a refused redirect never asks for the name again
  } cases[] = {
      {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n",
       NetworkErrorKind::RedirectRefused, 1},
      {test::http_answer(200, std::string(kMaxAiResponseBody + 1, 'x')), NetworkErrorKind::TooLarge, 1},
      {test::http_answer(404, "{}"), NetworkErrorKind::HttpNotFound, 2},
  };
  auto ai = service();
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.response.substr(0, 40));
    server_.answer(c.response);
    // The counter adds up over the whole loop, so each case compares the difference.
    const int lookups_before = lookup_->lookups();
    auto answer = ai->generate_text(kPurpose, "x");
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.kind);
    EXPECT_EQ(lookup_->lookups() - lookups_before, c.lookups);
  }
}

// The whole road: an answer the server stopped at its output limit reaches the caller as its text, marked.
TEST_F(OllamaServiceTest, AnAnswerCutAtTheOutputLimitArrivesMarkedCut) {
  auto ai = service();
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  server_.answer(test::http_answer(200, R"({"model":"m","response":"The first half","done":true,"done_reason":"length"})"));
  // Whole results are compared, so the cut flag has to match as well as the text.
  EXPECT_EQ(ai->generate_text(kPurpose, "x"), AiResult<AiAnswerText>(AiAnswerText{"The first half", true}));
}

TEST_F(OllamaServiceTest, AnAnswerFromANameThatMovedMeanwhileIsDiscarded) {
  auto ai = service();
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  // While the answer is on its way the name gains a second address: the set differs, so it is not used.
  server_.respond_with([this](const std::string&) {
    // The handler runs after the first lookup and before the second, so the two disagree. The
    // address that was connected to is in both sets, yet the answer is dropped: the sets must be
    // equal, an overlap is not enough.
    lookup_->add("127.0.0.1", {{127, 0, 0, 1}, {127, 0, 0, 2}});
    return ollama_answer("from a moved name");
  });
  auto answer = ai->generate_text(kPurpose, "x");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), NetworkErrorKind::PeerNotAllowed);
  EXPECT_EQ(lookup_->lookups(), 2);
}

TEST_F(OllamaServiceTest, ABodyOfExactlyTheLimitIsRead) {
  // The answer text limit is lower than the body limit, so the decoder refuses it; the transport did not.
  auto ai = service();
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  // Exactly kMaxAiResponseBody bytes; the refusal table above sends one byte more and gets
  // TooLarge.
  server_.answer(test::http_answer(200, std::string(kMaxAiResponseBody, ' ')));
  auto answer = ai->generate_text(kPurpose, "x");
  ASSERT_FALSE(answer.has_value());
  // Only the transport's verdict matters here, so the decoder's own error is not pinned down.
  EXPECT_NE(answer.error(), NetworkErrorKind::TooLarge);
}

TEST_F(OllamaServiceTest, DeadlineAndCallerCancelStopBeforeThePlaceIsTaken) {
  auto ai = service();
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  NeverCancelled never;
  // A deadline equal to the current time already counts as reached.
  auto late = ai->generate_text_before_deadline(kPurpose, "x", monotonic_now_ms(), never);
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error(), NetworkErrorKind::DeadlineReached);
  std::atomic<uint8_t> flag{1};
  CancelFlag cancelled(flag);
  auto stopped = ai->generate_text_before_deadline(kPurpose, "x", monotonic_now_ms() + 5000, cancelled);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), NetworkErrorKind::Cancelled);
  EXPECT_EQ(server_.connections(), 0);
  // The same CancelFlag object is used again: it looks at the flag on each call, so clearing the
  // flag lets the request through. The success also shows that neither refusal kept the place
  // occupied.
  flag = 0;
  EXPECT_EQ(ai->generate_text_before_deadline(kPurpose, "x", monotonic_now_ms() + 5000, cancelled).value().text,
            "the fake's answer");
}

TEST_F(OllamaServiceTest, ImagePurposeWithoutImageConfigurationIsNotAvailable) {
  auto ai = service();
  for (auto kind : {ai->consent_target(kImageGenerationPurpose).error(),
                    ai->consent_status(kImageGenerationPurpose).error(),
                    ai->set_consent(kImageGenerationPurpose, true).error(),
                    ai->generate_image(kImageGenerationPurpose, "a cat").error()}) {
    EXPECT_EQ(kind, NetworkErrorKind::ImageConfigurationMissing);
  }
  // Asking for the identity is the exception: with no image configuration it falls back to the
  // text provider's identity and does not fail.
  EXPECT_EQ(ai->purpose_identity(kImageGenerationPurpose), ai->provider_identity());
  EXPECT_EQ(ai->provider_identity(),
            (ProviderIdentity{"llama3", server_.base_url(), "ollama", "not-applicable"}));
}

TEST(CloudServiceTest, AProviderHostOnAPrivateAddressIsRefusedBeforeAnyConnection) {
  test::TempFolder folder("ai-cloud");
  auto lookup = std::make_shared<test::TableHostLookup>();
  lookup->add(std::string(kOpenAiApiHost), {{10, 0, 0, 5}});
  NameResolver resolver(lookup);
  auto text = test::provider_configuration(AiProviderKind::OpenAI, "https://" + std::string(kOpenAiApiHost), "gpt-4o",
                                          "sk-test-key");
  auto ai = build_ai_service({std::move(text), std::nullopt}, folder.path() / "ai-consent.json",
                             AiNetworkAccess{&resolver, nullptr});
  // Without consent the request would stop earlier with ConsentNotGranted and never get to the
  // address check.
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  auto answer = ai->generate_text(kPurpose, "x");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), NetworkErrorKind::ResolutionFailed);
  // A single lookup shows the refusal came from the check before connecting, not from the one
  // after an exchange.
  EXPECT_EQ(lookup->lookups(), 1);
}

}  // namespace
}  // namespace rararodar
