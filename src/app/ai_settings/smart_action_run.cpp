/*
 * Starts, replaces and applies the recommendation for the current clipboard content. The start
 * cancels the earlier run, checks the switch and the consent, registers a new request and passes
 * it to a worker; the completion comes back through the UI thread. The recommendation slot, shared
 * by both ends, decides by generation whether an answer is still wanted. An accepted answer is
 * then merged into the home page's list of choices.
 */
#include "app/ai_settings/smart_action_run.h"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/ai_settings/ai_settings_apply.h"
#include "app/ai_settings/smart_actions_switch.h"
#include "common/clock.h"
#include "runtime/ui_thread_dispatch.h"

namespace rararodar {

void start_smart_action_recommendation(MainWindow& window, const SmartActionRunParts& parts,
                                       const ClipboardData& content) {
  auto token = lifecycle_gate_enter(parts.gate);
  if (!token || std::this_thread::get_id() != parts.ui_thread || !window.alive()) return;
  if (!parts.ai || !parts.ai->service || !parts.ai->recommendation || !parts.registry) return;
  // Whatever ran was about the previous content.
  parts.ai->recommendation->cancel_current_recommendation();
  // Reset here because the completion of a replaced run returns before it reaches its own reset of
  // this flag.
  window.set_smart_actions_running(false);
  const bool switched_on = parts.ai->preferences.smart_actions_enabled->load();
  const auto settings = read_settings_snapshot(parts.settings.get());
  // Both must say on: writes of the switch that bypass the shared flag (a consent granted or withdrawn
  // saves it off) still stop every request.
  if (!switched_on || !settings || !smart_actions_allowed(parts.ai->service.get(), *settings)) return;

  // Gives either the work for the worker or a text saying why there is none. It comes before
  // begin_recommendation, so refused content registers no request.
  auto prepared = prepare_smart_action_recommendation(true, content, parts.ai->service.get(), *parts.registry);
  if (auto* refused = std::get_if<std::string_view>(&prepared)) {
    window.set_smart_actions_status_text(std::string(*refused));
    return;
  }
  // The generation and cancellation token of this request; the worker gets both, and the
  // generation returns with the completion.
  auto started = parts.ai->recommendation->begin_recommendation();
  window.set_smart_actions_running(true);
  window.set_smart_actions_status_text(std::string(kRecommendationRunning));
  // The gate's token goes with the worker and comes back with its completion, which releases it last
  // (or, dropped unrun, on its destruction): the exit waits for both.
  auto post = [window, ui_thread = parts.ui_thread, slot = parts.ai->recommendation,
               preferences = parts.ai->preferences](uint64_t generation, RecommendationOutcome outcome,
                                                    LifecycleToken gate_token) mutable {
    (void)post_to_ui_thread([window, ui_thread, gate_token = std::move(gate_token),
                             completion = RecommendationCompletion{generation, std::move(outcome), slot,
                                                                   preferences}]() mutable {
      // Checked again because the window may have closed while the worker ran. The token is
      // released in either case, and only after the answer is applied.
      if (std::this_thread::get_id() == ui_thread && window.alive()) {
        apply_recommendation_completion(window, std::move(completion));
      }
      gate_token.release();
    });
  };
  // The deadline is derived from the monotonic clock, so changing the system time does not move
  // it.
  start_recommendation_worker(parts.ai->service, std::move(std::get<RecommendationWork>(prepared)),
                              recommendation_deadline_ms(monotonic_now_ms()), started.token, started.generation,
                              std::move(*token), std::move(post));
}

void apply_recommendation_completion(MainWindow& window, RecommendationCompletion completion) {
  // A stale generation leaves the page untouched, including the running flag, which may belong to
  // a newer request by now.
  if (!completion.slot || !completion.slot->finish_recommendation(completion.generation)) return;
  // Comes after finish_recommendation, so the request is finished even when the switch went off
  // and its answer is discarded.
  if (!completion.preferences.smart_actions_enabled->load()) return;
  window.set_smart_actions_running(false);
  if (!completion.outcome) {
    // A cancelled request gets its own text, so the user does not see a stop as a failure.
    const bool cancelled = completion.outcome.error() == NetworkErrorKind::Cancelled;
    window.set_smart_actions_status_text(std::string(cancelled ? kRecommendationCancelled : kRecommendationFailed));
    return;
  }
  show_smart_action_recommendation(window, *completion.outcome);
  // Without this preference the row is only marked and the user's selection stays as it was.
  if (completion.preferences.auto_select_top->load()) {
    window.home_page().set_selected_transformation_id(completion.outcome->transformation_id);
  }
  window.set_smart_actions_status_text(std::string(kRecommendationCompleted));
}

// Works on light copies of the rows, lets apply_recommendation_to_rows decide order and marks,
// then carries the result back to the full choices, since a row does not hold all that a choice
// may contain.
void show_smart_action_recommendation(MainWindow& window, const SmartActionRecommendation& recommendation) {
  HomePage page = window.home_page();
  std::vector<TransformationChoiceData> choices = page.get_transformation_choices();
  std::vector<RecommendationRow> rows;
  rows.reserve(choices.size());
  for (const auto& choice : choices) {
    rows.push_back({choice.transformation_id, choice.title, choice.suggestion, choice.pinned, choice.suggested});
  }
  rows = apply_recommendation_to_rows(std::move(rows), recommendation);
  std::vector<TransformationChoiceData> reordered;
  reordered.reserve(choices.size());
  for (const auto& row : rows) {
    // Matching needs both id and title. Each match is erased once used, so two choices with the
    // same pair go to two rows in turn instead of one being used twice.
    auto found = std::ranges::find_if(choices, [&](const TransformationChoiceData& choice) {
      return choice.transformation_id == row.transformation_id && choice.title == row.title;
    });
    if (found == choices.end()) continue;
    // Moved out before the erase, which invalidates the iterator.
    TransformationChoiceData choice = std::move(*found);
    choices.erase(found);
    // Only these two fields are taken from the row; the others keep the values the page had.
    choice.suggested = row.suggested;
    choice.suggestion = row.suggestion;
    reordered.push_back(std::move(choice));
  }
  page.set_transformation_choices(std::move(reordered));
  page.set_transformation_suggestion_text(recommendation_line(recommendation));
}

}  // namespace rararodar
