/*
 * Runs the transformation and image generation workers to their end inside each test, against a
 * real history store in a temporary folder and an in-memory clipboard, with scripted AI, macro and
 * paste doubles. The fixture's run() builds a request from the fixture's fields, collects the
 * completion the worker posts and checks the running flag before and after. A test therefore
 * prepares the fields first, calls run(), and then reads the completion, the clipboard and the
 * number of history items. Fields, clipboard and history carry over from one run to the next
 * within a test, so later expectations build on earlier runs.
 */
#include "services/transformation_worker.h"
#include "support/request_only_ai_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "clipboard/system_clipboard_port.h"
#include "platform/memory/memory_clipboard_system.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"
#include "transform/png_codec.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {
namespace fs = std::filesystem;

// The result is dereferenced unchecked, so pass only text that assemble_clipboard_data accepts.
ClipboardData text(std::string value) { return *assemble_clipboard_data(std::move(value), {}, {}, {}, {}); }

// Both text calls return the same text_answer, so a test sets one field whether or not the worker
// sends an image along. The answers are read at call time, which lets a test change them between
// runs.
class ScriptedAi final : public test::RequestOnlyAiService {
 public:
  AiResult<AiAnswerText> text_answer = AiAnswerText{"translated"};
  // Image generation fails unless a test supplies bytes. The "text.image.generate.ai" row of the
  // failure table has no arrange step and relies on this.
  std::expected<std::vector<std::byte>, NetworkErrorKind> image_answer =
      std::unexpected(NetworkErrorKind::MalformedAnswer);
  AiResult<AiAnswerText> generate_text(std::string_view, std::string_view) override {
    return text_answer;
  }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view, std::string_view,
                                                              const Bgra8Image&) override {
    return text_answer;
  }
  std::expected<std::vector<std::byte>, NetworkErrorKind> generate_image(std::string_view, std::string_view) override {
    return image_answer;
  }
};

class ScriptedMacros final : public MacroRuntime {
 public:
  // The first value permits the run, the second gives the reason for a refusal and the third asks
  // for approval first. {true, Other, true} ends as macro_approval_required, {false, Other, false}
  // as transform_rejected.
  Runnable runnable{true, MacroRefusal::Other, false};
  RunResult result = OutputText{"macro output"};
  int runs = 0;
  Runnable check_macro_runnable(std::string_view) override { return runnable; }
  RunResult run_macro_definition(std::string_view, const ClipboardData&, bool) override {
    ++runs;
    return result;
  }
};

// An attempt is counted before its result is reported, so a paste made to fail still raises
// pastes.
class RecordingPaste final : public PasteExecutor {
 public:
  int pastes = 0;
  bool succeed = true;
  bool paste(const PasteTarget&, uint32_t, const ClipboardDataKinds&) override {
    ++pastes;
    return succeed;
  }
};

class TransformationWorkerTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The folder has to exist before the history store is opened on a path inside it.
    folder_.emplace("worker");
    root_ = folder_->path();
    history_ = new_shared_history(*open_history_full_store(root_ / "history.json"), 100);
    system_ = std::make_shared<MemoryClipboardSystem>();
    // The callback that receives a wait in milliseconds does nothing, so waits made through it
    // take no real time.
    port_ = std::make_shared<SystemClipboardPort>(*system_, ClipboardLimits{}, [](std::chrono::milliseconds) {});
    // The service shares history_ with the fixture, which is why stored_items() sees what the
    // worker records through the service.
    service_ = std::make_shared<ClipboardHistoryService>(history_, port_);
    auto registry = create_transformation_registry(0);
    ASSERT_TRUE(registry.has_value());
    (*registry)->set_macros_enabled(true);
    (*registry)->set_macro_formats({{"m1", {"Text"}}});
    // The registry is moved away here and kept as a pointer to const, so macro and format settings
    // have to be made before this line. Tests that need other settings build a new registry and
    // replace registry_.
    registry_ = with_ai_transport_flag(std::move(*registry), true);
  }
  void TearDown() override { folder_.reset(); }

  // Runs one request and hands back the completion the worker posted; nullopt as input makes a
  // request without content. The companion text and use_loaded_content are given fixed values so
  // that a test can check that they come back in the completion.
  TransformationCompletion run(std::string id, std::optional<ClipboardData> input) {
    TransformationRequest request;
    request.transformation_id = std::move(id);
    request.companion_text = "companion";
    request.input = std::move(input);
    request.running = running_;
    request.registry = registry_;
    request.macro_runtime = macros_;
    request.runtime_definitions = definitions_;
    request.ai_service = ai_;
    request.history_service = service_;
    request.auto_paste_enabled = auto_paste_;
    request.paste_target = paste_target_;
    request.paste_executor = paste_;
    request.use_loaded_content = true;
    std::optional<TransformationCompletion> posted;
    // The callback writes to a local by reference. That works because the worker posts before
    // run_transformation_worker returns, so posted is still alive.
    request.post_completion = [&](TransformationCompletion&& completion) {
      EXPECT_TRUE(running_->load());  // posted before the flag is cleared
      posted = std::move(completion);
      return true;
    };
    // Raising the flag is the caller's part and clearing it the worker's. The check after the call
    // fails if the worker returns with the flag still set.
    running_->store(true);
    run_transformation_worker(std::move(request));
    EXPECT_FALSE(running_->load());
    EXPECT_TRUE(posted.has_value());
    return std::move(*posted);
  }
  size_t stored_items() { return list_history_entries_locked(*history_)->size(); }

  // Optional because the folder is made in SetUp and released in TearDown, not with the fixture
  // object.
  std::optional<test::TempFolder> folder_;
  fs::path root_;
  std::shared_ptr<SharedHistory> history_;
  std::shared_ptr<MemoryClipboardSystem> system_;
  std::shared_ptr<SystemClipboardPort> port_;
  std::shared_ptr<ClipboardHistoryService> service_;
  std::shared_ptr<const TransformationRegistry> registry_;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ScriptedAi> ai_ = std::make_shared<ScriptedAi>();
  std::shared_ptr<ScriptedMacros> macros_ = std::make_shared<ScriptedMacros>();
  std::shared_ptr<CustomAiRunDefinitions> definitions_ = std::make_shared<CustomAiRunDefinitions>();
  // Off by default, so paste_ stays out of play in tests that do not store true here and set a
  // target as well.
  std::shared_ptr<std::atomic<bool>> auto_paste_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<NamedMutex<std::optional<PasteTarget>>> paste_target_ =
      std::make_shared<NamedMutex<std::optional<PasteTarget>>>("paste target");
  std::shared_ptr<RecordingPaste> paste_ = std::make_shared<RecordingPaste>();
};

TEST_F(TransformationWorkerTest, BuiltInResultIsPublishedRecordedOnceAndNotCapturedAgain) {
  auto completion = run("text.case.upper", text("hello"));
  ASSERT_TRUE(completion.outcome.has_value()) << completion.outcome.error();
  EXPECT_EQ(*completion.outcome->text(), "HELLO");
  EXPECT_EQ(completion.companion_text, "companion");
  EXPECT_TRUE(completion.use_loaded_content);
  EXPECT_EQ(*read_clipboard_via_port(*service_)->text(), "HELLO");
  // One item means that the result was recorded and the input "hello" was not.
  EXPECT_EQ(stored_items(), 1u);
  // Capturing at the sequence number of the worker's own write is recognised as an own publish.
  // Without that, the clipboard watcher's path would add "HELLO" a second time and the count below
  // would be 2.
  EXPECT_TRUE(std::holds_alternative<OwnPublish>(
      capture_clipboard_into_history(*service_, system_->sequence_number(), new_item_identity())));
  EXPECT_EQ(stored_items(), 1u);
}

// Each row names a transformation, an optional change to the doubles and the expected code.
// Missing consent has a code of its own while another AI error becomes ai_request_failed. A code
// returned by the macro runtime passes through unchanged, but a macro without a result ends as
// transform_rejected.
TEST_F(TransformationWorkerTest, FailuresBecomeOneOutcomeCodeAndPublishNothing) {
  struct Case {
    const char* id;
    std::function<void(TransformationWorkerTest&)> arrange;
    const char* code;
  } cases[] = {
      {"text.case.upper", nullptr, "transform_rejected"},  // no input
      {"no.such.id", nullptr, "transform_rejected"},
      {"text.translate.english.ai",
       [](auto& t) { t.ai_->text_answer = std::unexpected(NetworkErrorKind::ConsentNotGranted); }, "ai_consent_required"},
      {"text.summarize.ai", [](auto& t) { t.ai_->text_answer = std::unexpected(NetworkErrorKind::MalformedAnswer); },
       "ai_request_failed"},
      {"text.image.generate.ai", nullptr, "ai_request_failed"},
      {"Macro::m1",
       [](auto& t) {
         // Of the refusals, this reason has its own code; the row further down with
         // MacroRefusal::Other falls back to the general one.
         t.macros_->runnable = {false, MacroRefusal::AdvancedModeOff, false};
       },
       "macro_advanced_disabled"},
      {"Macro::m1",
       [](auto& t) {
         // The macro may run but still wants approval, so the worker stops before running it.
         t.macros_->runnable = {true, MacroRefusal::Other, true};
       },
       "macro_approval_required"},
      {"Macro::m1",
       [](auto& t) {
         t.macros_->runnable = {false, MacroRefusal::Other, false};
       },
       "transform_rejected"},
      {"Macro::m1", [](auto& t) { t.macros_->result = MacroRuntime::ErrorCode{"macro_process_timed_out"}; },
       "macro_process_timed_out"},
      {"Macro::m1", [](auto& t) { t.macros_->result = MacroRuntime::NoResult{}; }, "transform_rejected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " -> " + c.code);
    // New doubles for each row keep one row's scripted answer from reaching the next. run() reads
    // these pointers when it is called, so replacing them here is enough.
    ai_ = std::make_shared<ScriptedAi>();
    macros_ = std::make_shared<ScriptedMacros>();
    if (c.arrange) c.arrange(*this);
    // Only the first row runs without input: it has no arrange step and its id is
    // "text.case.upper". The unknown id and the image row also lack an arrange step but do get
    // text, so their failures have another cause than missing input.
    bool has_input = c.arrange || std::string(c.id) != "text.case.upper";
    auto completion = run(c.id, has_input ? std::optional(text("input")) : std::nullopt);
    ASSERT_FALSE(completion.outcome.has_value());
    EXPECT_EQ(completion.outcome.error(), c.code);
    // The rows share one history, so this also fails if an earlier row left an item behind.
    EXPECT_EQ(stored_items(), 0u);
  }
}

TEST_F(TransformationWorkerTest, ConsentAndApprovalQuestionsGetTheirDetails) {
  ai_->text_answer = std::unexpected(NetworkErrorKind::ConsentNotGranted);
  auto ai = run("text.translate.english.ai", text("こんにちは"));
  ASSERT_TRUE(ai.prompt && ai.purpose);
  // The prompt shown with the consent question contains the user's own text, so the user can see
  // what would be sent.
  EXPECT_NE(ai.prompt->find("こんにちは"), std::string::npos);
  ASSERT_TRUE(ai.consent_payload.has_value());
  EXPECT_FALSE(ai.consent_payload->image);
  // The payload is measured in bytes of the whole prompt, not in characters. The five kana of the
  // input alone take 15 bytes in UTF-8.
  EXPECT_EQ(ai.consent_payload->bytes, ai.prompt->size());
  macros_->runnable = {true, MacroRefusal::Other, true};
  auto macro = run("Macro::m1", text("x"));
  // The "Macro::" prefix of the transformation id is gone: "Macro::m1" gives "m1".
  EXPECT_EQ(macro.macro_definition_id, "m1");
  // Approving a macro is a different question from AI consent, so no payload is described.
  EXPECT_FALSE(macro.consent_payload.has_value());

  // A macro that stopped at its prompt for want of consent asks the same question, with what it would send.
  macros_->runnable = {true, MacroRefusal::Other, false};
  // The third value comes back as the completion's purpose and the fourth as the payload's byte
  // count. The input "four" has 4 bytes, so 31 cannot have been taken from it.
  macros_->result = MacroRuntime::ErrorCode{"ai_consent_required", {}, "macro-ai-prompt", 31};
  auto prompting = run("Macro::m1", text("four"));
  ASSERT_FALSE(prompting.outcome.has_value());
  EXPECT_EQ(prompting.outcome.error(), "ai_consent_required");
  EXPECT_EQ(prompting.purpose, "macro-ai-prompt");
  ASSERT_TRUE(prompting.consent_payload.has_value());
  EXPECT_EQ(prompting.consent_payload->bytes, 31u) << "the prompt's size, not the input's";
  EXPECT_EQ(stored_items(), 0u);
}

// The payload is known from the plan, before the request is sent.
TEST_F(TransformationWorkerTest, ACustomCommandOnAnImageNamesAnImagePayload) {
  // The fixture's registry knows no custom command, so the test builds its own. The id set here
  // has to match the one in definitions_, since run() passes both to the worker.
  auto registry = create_transformation_registry(0);
  ASSERT_TRUE(registry.has_value());
  (*registry)->set_custom_ai_definition_ids({"img.describe"});
  (*registry)->set_custom_ai_formats({{"img.describe", "Image"}});
  registry_ = with_ai_transport_flag(std::move(*registry), true);
  definitions_->custom_ai = {CustomAiRunDefinition{"img.describe", "Describe {0}", "Image", "Text", true, false}};
  ai_->text_answer = std::unexpected(NetworkErrorKind::ConsentNotGranted);
  // Two by two pixels at four bytes each make 16 bytes, with 8 bytes to a row. The same 16 is
  // expected as the payload size below.
  auto image = make_bgra8_image(std::vector<std::byte>(2 * 2 * 4, std::byte{0x7F}), 2, 2, 8, "image/bgra8", 64);
  ASSERT_TRUE(image.has_value());
  auto completion = run("img.describe", *assemble_clipboard_data(std::nullopt, {}, std::move(*image), {}, {}));
  ASSERT_FALSE(completion.outcome.has_value());
  EXPECT_EQ(completion.outcome.error(), "ai_consent_required") << "the run stops for the consent question";
  ASSERT_TRUE(completion.consent_payload.has_value());
  EXPECT_TRUE(completion.consent_payload->image);
  EXPECT_EQ(completion.consent_payload->bytes, 16u);
  EXPECT_TRUE(completion.purpose.has_value());
}

TEST_F(TransformationWorkerTest, AiAndMacroOutputsArePublished) {
  EXPECT_EQ(*run("text.translate.english.ai", text("x")).outcome->text(), "translated");
  EXPECT_EQ(*run("Macro::m1", text("x")).outcome->text(), "macro output");
  // Both runs recorded their output, one item each.
  EXPECT_EQ(stored_items(), 2u);
}

// The text of an answer the output limit cut short is published like any other, and the completion says
// it was cut; a macro's output never is.
TEST_F(TransformationWorkerTest, AnAnswerCutAtTheOutputLimitIsPublishedAndMarkedCut) {
  auto registry = create_transformation_registry(0);
  ASSERT_TRUE(registry.has_value());
  (*registry)->set_macros_enabled(true);
  (*registry)->set_macro_formats({{"m1", {"Text"}}});
  (*registry)->set_custom_ai_definition_ids({"txt.custom"});
  (*registry)->set_custom_ai_formats({{"txt.custom", "Text"}});
  registry_ = with_ai_transport_flag(std::move(*registry), true);
  definitions_->custom_ai = {CustomAiRunDefinition{"txt.custom", "Shorten {0}", "Text", "Text", true, false}};
  // Each AI command appears cut and whole, so the mark has to follow the answer and not the
  // command. The macro row scripts a cut AI answer too, but its output comes from the macro
  // runtime, so no mark is expected.
  const struct {
    const char* id;
    bool cut;
    const char* output;
    bool marked;
  } cases[] = {
      {"text.translate.english.ai", true, "The first half", true},
      {"text.translate.english.ai", false, "The first half", false},
      {"txt.custom", true, "The first half", true},
      {"txt.custom", false, "The first half", false},
      {"Macro::m1", true, "macro output", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + (c.cut ? " cut" : " whole"));
    ai_->text_answer = AiAnswerText{"The first half", c.cut};
    auto completion = run(c.id, text("input"));
    ASSERT_TRUE(completion.outcome.has_value()) << completion.outcome.error();
    EXPECT_EQ(*completion.outcome->text(), c.output);
    EXPECT_EQ(completion.answer_cut, c.marked);
    // The clipboard holds the shortened text even when the answer was cut.
    EXPECT_EQ(*read_clipboard_via_port(*service_)->text(), c.output);
  }
}

TEST_F(TransformationWorkerTest, AutoPasteOnlyWithARememberedTargetAndFailureKeepsTheContent) {
  auto_paste_->store(true);
  ASSERT_TRUE(run("text.case.upper", text("a")).outcome.has_value());
  EXPECT_EQ(paste_->pastes, 0);  // no target remembered

  *paste_target_->lock() = PasteTarget{42};
  // The flag and the target are both set now, so this run pastes. The count goes from 0 to 1,
  // which shows that the first run did not paste late.
  ASSERT_TRUE(run("text.case.upper", text("b")).outcome.has_value());
  EXPECT_EQ(paste_->pastes, 1);

  paste_->succeed = false;
  // Publishing comes before pasting, so a failed paste changes the outcome to an error while "C"
  // is already on the clipboard.
  EXPECT_EQ(run("text.case.upper", text("c")).outcome.error(), "auto_paste_failed");
  EXPECT_EQ(*read_clipboard_via_port(*service_)->text(), "C");
}

// Pinned items fill the history: the result is still published and pasted, and the run says it has no record.
TEST_F(TransformationWorkerTest, ResultThatAFullyPinnedHistoryCannotKeepIsStillPublishedAndPasted) {
  // With a limit of one and that one item pinned, no item can be dropped to make room for a new
  // result.
  set_max_history_items(*history_, 1);
  auto pinned = *new_item_identity();
  ASSERT_TRUE(append_history_locked(*history_, pinned.id, pinned.timestamp, text("kept"), nullptr, "x"));
  // This call toggles the pin: here it pins the item, and the same call further down unpins it.
  ASSERT_TRUE(pin_history_item_locked(*history_, pinned.id));
  auto_paste_->store(true);
  *paste_target_->lock() = PasteTarget{7};

  auto completion = run("text.case.upper", text("new"));
  ASSERT_TRUE(completion.outcome.has_value()) << completion.outcome.error();
  EXPECT_FALSE(completion.recorded_in_history);
  EXPECT_EQ(*read_clipboard_via_port(*service_)->text(), "NEW");
  EXPECT_EQ(paste_->pastes, 1);
  EXPECT_EQ(stored_items(), 1u);

  // Still not recorded, because the pin is still in place; only the toggle on the next line
  // changes that.
  EXPECT_FALSE(run("text.case.upper", text("b")).recorded_in_history);
  ASSERT_TRUE(pin_history_item_locked(*history_, pinned.id));  // unpinned: room again
  EXPECT_TRUE(run("text.case.upper", text("c")).recorded_in_history);
}

TEST_F(TransformationWorkerTest, HistoryNotReadyPublishesNothing) {
  // A write to the clipboard moves the sequence number, so an equal number afterwards shows that
  // nothing was written. The worker therefore has to notice the unusable history before it
  // publishes.
  uint32_t before = system_->sequence_number();
  mark_history_state_poisoned_for_test(*history_);
  EXPECT_EQ(run("text.case.upper", text("a")).outcome.error(), "history_not_ready");
  EXPECT_EQ(system_->sequence_number(), before);
}

TEST_F(TransformationWorkerTest, ImageGenerationPublishesAValidImageAndRejectsAnInvalidOne) {
  std::optional<AiResult<AiAnswerText>> posted;
  // The same request serves both runs. It shares ai_ with the fixture, so an image_answer set
  // later still reaches it, and each run overwrites posted.
  ImageGenerationRequest request{std::string(IMAGE_GENERATION_PURPOSE), "a cat", ai_, service_, [&](auto&& result) {
                                   posted = std::move(result);
                                   return true;
                                 }};
  // The service call itself succeeds here. Two bytes are no PNG, so the worker has to find the
  // error when it decodes them, and it reports it as a malformed answer.
  ai_->image_answer = std::vector<std::byte>{std::byte{1}, std::byte{2}};
  uint32_t before = system_->sequence_number();
  run_image_generation_worker(request);
  ASSERT_TRUE(posted.has_value());
  EXPECT_EQ(posted->error(), NetworkErrorKind::MalformedAnswer);
  EXPECT_EQ(system_->sequence_number(), before);

  // Four by four pixels at four bytes each make 64 bytes, with 16 to a row. Encoding them gives
  // the worker a real PNG to decode.
  std::vector<std::byte> pixels(4 * 4 * 4, std::byte{0x7f});
  auto image = *make_bgra8_image(std::move(pixels), 4, 4, 16, std::string(BGRA8_IMAGE_FORMAT), 1 << 20);
  ai_->image_answer = *encode_png(image);
  run_image_generation_worker(request);
  // posted is an optional around a result, so the arrow asks whether the run succeeded, not
  // whether something was posted.
  ASSERT_TRUE(posted->has_value());
  EXPECT_EQ((*posted)->text, "Generated image copied to the clipboard.");
  auto published = read_clipboard_via_port(*service_);
  ASSERT_TRUE(published && published->image());
  EXPECT_EQ(published->image()->width(), 4u);
  EXPECT_EQ(stored_items(), 0u);  // no history item for a generated image
  // Although it is not recorded, the image counts as an own publish, so a capture does not bring
  // it into the history either.
  EXPECT_TRUE(std::holds_alternative<OwnPublish>(
      capture_clipboard_into_history(*service_, system_->sequence_number(), new_item_identity())));
}

}  // namespace
}  // namespace rararodar
